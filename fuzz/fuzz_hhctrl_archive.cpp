// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the input as a whole compiled help file, through chmlib as the display uses it:
// opened from a file, its names listed, each object looked up and read, then #SYSTEM, the
// context map and the contents and index files read from it.
#include "hhctrl/ChmArchive.h"
#include "hhctrl/ChmObjects.h"
#include "hhctrl/Sitemap.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

educa::hhctrl::Bytes AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

const std::string& InputPath() {
  static const std::string path = "/tmp/hhctrl-archive-fuzz-" + std::to_string(::getpid()) + ".chm";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = InputPath();
  if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
    const bool written = std::fwrite(data, 1, size, out) == size;
    if (std::fclose(out) != 0 || !written) return 0;
  } else {
    return 0;
  }
  educa::hhctrl::ChmArchive::OpenError error = educa::hhctrl::ChmArchive::OpenError::None;
  const auto archive = educa::hhctrl::ChmArchive::Open(path, error);
  std::remove(path.c_str());
  if (!archive) {
    if (error == educa::hhctrl::ChmArchive::OpenError::None) __builtin_trap();
    return 0;
  }
  std::size_t read = 0;
  for (const std::string& name : archive->Paths().Names()) {
    if (name.empty()) __builtin_trap();
    if (!archive->Contains(name)) continue;
    if (++read > 64) break;  // enough objects of one input
    if (const auto bytes = archive->Read(name); bytes && bytes->size() > educa::hhctrl::ChmArchive::kMaxObjectSize) {
      __builtin_trap();
    }
  }
  const educa::hhctrl::SystemInfo system = educa::hhctrl::ParseSystem(AsBytes(archive->Read("/#SYSTEM").value_or("")));
  const auto ivb = archive->Read("/#IVB").value_or("");
  const auto strings = archive->Read("/#STRINGS").value_or("");
  for (const educa::hhctrl::ContextTopic& entry : educa::hhctrl::ParseContextMap(AsBytes(ivb), AsBytes(strings))) {
    (void)archive->Paths().Resolve(entry.topic);
  }
  for (const std::string& list : {system.contentsFile, system.indexFile}) {
    const auto file = archive->Paths().Resolve(list);
    if (!file) continue;
    for (const educa::hhctrl::SitemapEntry& entry : educa::hhctrl::ParseSitemap(archive->Read(*file).value_or(""))) {
      for (const educa::hhctrl::SitemapTopic& topic : entry.topics) (void)archive->Paths().Resolve(topic.local);
    }
  }
  (void)archive->Paths().Resolve(system.defaultTopic);
  return 0;
}
