// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the decoding table of every code page the dBase reader decodes, one line per byte:
// "page byte utf-8", the byte and its UTF-8 text in hexadecimal ("850 A4 C3 B1"). Built for
// both editions, so that a test can compare their decoding byte for byte.
#include "export/dbf/CodePage.h"

#include <cstdint>
#include <cstdio>

int main() {
  // Every number a language driver byte or a caller could name: the reader decodes a few
  // dozen of them, and the edition's system decides which of those it knows.
  for (int page = 1; page < 65536; ++page) {
    const educa::dbf::CodePageDecoder* decoder = educa::dbf::CodePageDecoder::For(page);
    if (decoder == nullptr) continue;
    for (unsigned value = 0; value < 256; ++value) {
      const std::uint8_t byte = static_cast<std::uint8_t>(value);
      char utf8[educa::dbf::CodePageDecoder::kMaxUtf8PerByte];
      const std::size_t length = decoder->Decode({&byte, 1}, utf8);
      std::printf("%d %02X", page, value);
      for (std::size_t i = 0; i < length; ++i) std::printf(" %02X", static_cast<unsigned char>(utf8[i]));
      std::printf("\n");
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
