// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the input as a contents (.hhc) or index (.hhk) file, and as a page whose
// character set the display works out.
#include "base/Utf8.h"
#include "hhctrl/Sitemap.h"
#include "hhctrl/Text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const educa::hhctrl::SitemapEntry& entry : educa::hhctrl::ParseSitemap(text)) {
    if (entry.depth < 0) __builtin_trap();
    if (!educa::IsValidUtf8(entry.name)) __builtin_trap();
    for (const educa::hhctrl::SitemapTopic& topic : entry.topics) {
      if (topic.local.empty() || !educa::IsValidUtf8(topic.local) || !educa::IsValidUtf8(topic.title)) {
        __builtin_trap();
      }
    }
  }
  if (const auto page = educa::hhctrl::HtmlToUtf8(text)) {
    if (!educa::IsValidUtf8(*page)) __builtin_trap();
  }
  // References in any text: UTF-8 in, UTF-8 out.
  const std::string utf8 = educa::hhctrl::BytesToUtf8(text);
  if (!educa::IsValidUtf8(educa::hhctrl::DecodeEntities(utf8))) __builtin_trap();
  return 0;
}
