// SPDX-License-Identifier: GPL-3.0-or-later
// Single-byte code pages on POSIX: one iconv conversion per byte, once per page.
#include "platform/CodePages.h"

#include <cstdint>
#include <cstring>
#include <string>

#include <iconv.h>

namespace educa::platform {

namespace {

// The names iconv knows the Windows code page numbers by.
const char* IconvName(int codePage) {
  switch (codePage) {
    case 10000:
      return "MACINTOSH";
    case 10007:
      return "MAC-CYRILLIC";
    case 10029:
      return "MAC-CENTRALEUROPE";
    default:
      return nullptr;
  }
}

}  // namespace

std::optional<std::array<char32_t, 256>> SingleByteCodePage(int codePage) {
  std::string name;
  if (const char* special = IconvName(codePage)) {
    name = special;
  } else {
    name = "CP" + std::to_string(codePage);
  }
  iconv_t converter = iconv_open("UTF-32LE", name.c_str());
  if (converter == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1))) return std::nullopt;
  std::array<char32_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    char input = static_cast<char>(byte);
    unsigned char output[16];
    char* in = &input;
    char* out = reinterpret_cast<char*>(output);
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof output;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    bool defined = iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
    // Some converters (1255) hold a letter back in case a combining mark follows: flush it.
    if (defined) defined = iconv(converter, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
    const std::size_t written = sizeof output - outLeft;  // bytes of UTF-32 for this one byte
    if (defined && written == 4) {
      table[byte] = static_cast<char32_t>(output[0] | output[1] << 8 | output[2] << 16 |
                                          static_cast<std::uint32_t>(output[3]) << 24);
    } else {
      table[byte] = kUndefinedByte;
    }
  }
  iconv_close(converter);
  return table;
}

}  // namespace educa::platform
