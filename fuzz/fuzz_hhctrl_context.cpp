// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the context map. The input is a 2-byte little-endian length of #IVB, #IVB, then
// #STRINGS; each topic found is then looked for among the archive names of the sample file.
#include "hhctrl/ArchivePaths.h"
#include "hhctrl/ChmObjects.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const educa::hhctrl::ArchivePaths paths({"/", "/#IVB", "/#STRINGS", "/#SYSTEM", "/$WWKeywordLinks/",
                                                  "/EDUCA.hhc", "/inicio.htm", "/Mensajes.htm", "/imagenes/",
                                                  "/imagenes/ventana.png", "/a/b/tablas.htm", "::DataSpace/NameList"});
  const educa::hhctrl::Bytes input(data, size);
  const std::size_t declared = size < 2 ? 0 : static_cast<std::size_t>(data[0] | data[1] << 8);
  const educa::hhctrl::Bytes rest = input.subspan(size < 2 ? size : 2);
  const std::size_t ivbSize = declared < rest.size() ? declared : rest.size();
  for (const educa::hhctrl::ContextTopic& entry :
       educa::hhctrl::ParseContextMap(rest.first(ivbSize), rest.subspan(ivbSize))) {
    if (entry.topic.empty()) __builtin_trap();
    if (const auto file = paths.Resolve(entry.topic)) {
      if (file->empty() || file->back() == '/' || (*file)[0] != '/') __builtin_trap();  // a file, never a folder
    }
  }
  return 0;
}
