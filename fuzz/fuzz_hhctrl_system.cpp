// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the input as a help file's #SYSTEM object, and as the parts of a help file that
// are checked before chmlib sees it: the ITSF header, the directory, the compressed section's
// control data and reset table.
#include "base/Utf8.h"
#include "hhctrl/ChmObjects.h"
#include "hhctrl/Text.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const educa::hhctrl::Bytes input(data, size);
  const educa::hhctrl::SystemInfo info = educa::hhctrl::ParseSystem(input);
  // What the display does with the strings: they must be UTF-8 whatever the bytes were.
  for (const std::string* text : {&info.title, &info.defaultTopic, &info.contentsFile, &info.indexFile}) {
    if (!educa::IsValidUtf8(*text)) __builtin_trap();
  }
  const auto layout = educa::hhctrl::ReadItsfHeader(input, size);
  if (layout && (layout->directoryOffset > size || layout->contentOffset > size)) __builtin_trap();
  for (const educa::hhctrl::DirectoryEntry& entry : educa::hhctrl::ParseDirectory(input)) {
    if (entry.name.size() > size) __builtin_trap();
  }
  educa::hhctrl::CheckLzxControlData(input);
  educa::hhctrl::CheckLzxResetTable(input);
  return 0;
}
