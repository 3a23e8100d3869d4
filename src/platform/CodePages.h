// SPDX-License-Identifier: GPL-3.0-or-later
// The system's conversion of single-byte code pages to Unicode, as one table per page.
#pragma once

#include <array>
#include <optional>

namespace educa::platform {

// What a byte the code page leaves undefined gives in a table.
inline constexpr char32_t kUndefinedByte = 0xFFFFFFFF;

// The code point of each of the 256 bytes of the single-byte code page `codePage` (a Windows
// code page number: 437, 850, 1252, 10000 ...), as the system converts it: iconv on POSIX,
// MultiByteToWideChar on Windows. A byte the page leaves undefined gives kUndefinedByte.
// Nothing for a page the system does not convert.
std::optional<std::array<char32_t, 256>> SingleByteCodePage(int codePage);

}  // namespace educa::platform
