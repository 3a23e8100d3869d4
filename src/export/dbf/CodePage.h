// SPDX-License-Identifier: GPL-3.0-or-later
// The code pages of dBase tables: which one a language driver byte names, and its decoding to UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace educa::dbf {

// The code page that a table's language driver byte (header offset 29) names, with the dBase
// and FoxPro aliases: 0x01 437, 0x02 850, 0x03 1252, 0x57 1252, 0x64 852, 0xC8 1250 and so on.
// A table that declares none (byte 0) is read as Windows-1252. A byte no program is known to
// write gives 0.
int CodePageForDriver(std::uint8_t driver);

// The UTF-8 text of each of the 256 bytes of one single-byte code page, built once per process
// from the system's conversion (platform::SingleByteCodePage). Decoding never fails: a byte the code page leaves
// undefined becomes the code point of the same value, as Windows does for the five holes of 1252 (0x81 is U+0081 and so
// on).
class CodePageDecoder {
 public:
  // The most UTF-8 bytes a single byte decodes to (all these pages stay in the BMP).
  static constexpr std::size_t kMaxUtf8PerByte = 3;

  // The decoder of `codePage`; nullptr for a page this reader does not decode (the double-byte
  // Asian pages, Kamenicky, Mazovia, Mac Greek and unknown numbers).
  static const CodePageDecoder* For(int codePage);

  // Writes the UTF-8 text of `bytes` to `out`, which has room for kMaxUtf8PerByte per byte, and
  // returns how many bytes it wrote.
  std::size_t Decode(std::span<const std::uint8_t> bytes, char* out) const;

  // Whether bytes 0x00-0x7F decode to themselves, so that ASCII text needs no decoding.
  bool AsciiIsIdentity() const { return asciiIsIdentity_; }

  // Builds the table of `codePage`; For() builds each page once.
  explicit CodePageDecoder(int codePage);
  // Whether the system knew the page.
  bool Available() const { return available_; }

 private:
  struct Utf8 {
    std::array<char, kMaxUtf8PerByte> bytes{};
    std::uint8_t length = 0;
  };
  std::array<Utf8, 256> table_{};
  bool available_ = false;
  bool asciiIsIdentity_ = false;
};

}  // namespace educa::dbf
