// SPDX-License-Identifier: GPL-3.0-or-later
// Single-byte code pages on Windows: one MultiByteToWideChar conversion per byte, once per page.
#include "platform/CodePages.h"

#include "platform/Win32.h"

namespace educa::platform {

std::optional<std::array<char32_t, 256>> SingleByteCodePage(int codePage) {
  const auto page = static_cast<UINT>(codePage);
  if (!::IsValidCodePage(page)) return std::nullopt;
  CPINFO info{};
  if (!::GetCPInfo(page, &info) || info.MaxCharSize != 1) return std::nullopt;
  std::array<char32_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const char input = static_cast<char>(byte);
    wchar_t output[4] = {};
    // MB_ERR_INVALID_CHARS: a byte the page leaves undefined fails instead of becoming the
    // page's default character.
    const int written = ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &input, 1, output, 4);
    table[byte] = written == 1 ? static_cast<char32_t>(output[0]) : kUndefinedByte;
  }
  return table;
}

}  // namespace educa::platform
