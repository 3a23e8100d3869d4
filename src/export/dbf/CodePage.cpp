// SPDX-License-Identifier: GPL-3.0-or-later
// The language driver bytes of dBase and FoxPro, and the decoding tables built from the
// system's conversion of each page.
#include "export/dbf/CodePage.h"

#include "base/Utf8.h"
#include "platform/CodePages.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace educa::dbf {

namespace {

struct Driver {
  std::uint8_t byte;
  int codePage;
};

// The language driver bytes dBase, FoxPro and the Borland engine write, and their code pages.
constexpr Driver kDrivers[] = {
    {0x00, 1252},  // none declared
    {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865},   {0x09, 437},   {0x0A, 850},  {0x0B, 437},
    {0x0D, 437},  {0x0E, 850},  {0x0F, 437},  {0x10, 850},   {0x11, 437},   {0x12, 850},   {0x13, 932},  {0x14, 850},
    {0x15, 437},  {0x16, 850},  {0x17, 865},  {0x18, 437},   {0x19, 437},   {0x1A, 850},   {0x1B, 437},  {0x1C, 863},
    {0x1D, 850},  {0x1F, 852},  {0x22, 852},  {0x23, 852},   {0x24, 860},   {0x25, 850},   {0x26, 866},  {0x37, 850},
    {0x40, 852},  {0x4D, 936},  {0x4E, 949},  {0x4F, 950},   {0x50, 874},   {0x57, 1252},  {0x58, 1252}, {0x59, 1252},
    {0x64, 852},  {0x65, 866},  {0x66, 865},  {0x67, 861},   {0x68, 895},   {0x69, 620},   {0x6A, 737},  {0x6B, 857},
    {0x6C, 863},  {0x78, 950},  {0x79, 949},  {0x7A, 936},   {0x7B, 932},   {0x7C, 874},   {0x7D, 1255}, {0x7E, 1256},
    {0x86, 737},  {0x87, 852},  {0x88, 857},  {0x96, 10007}, {0x97, 10029}, {0x98, 10006}, {0xC8, 1250}, {0xC9, 1251},
    {0xCA, 1254}, {0xCB, 1253}, {0xCC, 1257},
};

// Bytes whose character the C library's tables (glibc's iconv) and Windows' disagree on, with
// Windows' character. The tables stand for the Windows code pages the host's tables are written
// in, and both editions must read the same bytes as the same text; where Wine leaves a byte of
// these undefined (Mac Roman's Apple logo), the Windows character is put in as well.
struct WindowsEntry {
  int codePage;
  std::uint8_t byte;
  char32_t point;
};
constexpr WindowsEntry kWindowsEntries[] = {
    {1255, 0xCA, 0x05BA},   // Hebrew point holam haser for vav: undefined in glibc
    {10000, 0xBD, 0x2126},  // ohm sign, where glibc has the Greek capital omega
    {10000, 0xC6, 0x2206},  // increment, where glibc has the Greek capital delta
    {10000, 0xF0, 0xF8FF},  // the Apple logo, in the private use area
    {10007, 0xA2, 0x00A2},  // cent sign, where glibc has the Ukrainian capital ghe with upturn
    {10007, 0xB6, 0x2202},  // partial differential, where glibc has the small ghe with upturn
};

template <int CodePage>
const CodePageDecoder& Decoder() {
  static const CodePageDecoder decoder(CodePage);  // built on first use, once per process
  return decoder;
}

// The single-byte code pages a table may be written in, which the drivers above name.
using KnownCodePages = std::integer_sequence<int, 437, 737, 850, 852, 857, 860, 861, 863, 865, 866, 874, 1250, 1251,
                                             1252, 1253, 1254, 1255, 1256, 1257, 10000, 10007, 10029>;

// The decoder of `codePage` among `CodePages`; null for another.
template <int... CodePages>
const CodePageDecoder* DecoderAmong(int codePage, std::integer_sequence<int, CodePages...>) {
  const CodePageDecoder* found = nullptr;
  (void)((codePage == CodePages && (found = &Decoder<CodePages>(), true)) || ...);
  return found;
}

}  // namespace

int CodePageForDriver(std::uint8_t driver) {
  for (const Driver& known : kDrivers) {
    if (known.byte == driver) return known.codePage;
  }
  return 0;
}

CodePageDecoder::CodePageDecoder(int codePage) {
  auto table = platform::SingleByteCodePage(codePage);
  if (!table) return;
  for (const WindowsEntry& entry : kWindowsEntries) {
    if (entry.codePage == codePage) (*table)[entry.byte] = entry.point;
  }
  for (unsigned byte = 0; byte < 256; ++byte) {
    const char32_t point = (*table)[byte];
    // A byte the page leaves undefined, or a character outside the BMP or among the
    // surrogates (which no single-byte page has), stands for the code point of its own value.
    const bool usable = point != platform::kUndefinedByte && point < 0x10000 && (point < 0xD800 || point > 0xDFFF);
    char bytes[educa::kMaxUtf8Sequence];
    Utf8& entry = table_[byte];
    entry.length = static_cast<std::uint8_t>(educa::EncodeUtf8(usable ? point : byte, bytes));  // at most 3: the BMP
    std::copy_n(bytes, entry.length, entry.bytes.begin());
  }
  asciiIsIdentity_ = true;
  for (unsigned byte = 0; byte < 0x80; ++byte) {
    if (table_[byte].length != 1 || static_cast<unsigned char>(table_[byte].bytes[0]) != byte) {
      asciiIsIdentity_ = false;
    }
  }
  available_ = true;
}

const CodePageDecoder* CodePageDecoder::For(int codePage) {
  const CodePageDecoder* decoder = DecoderAmong(codePage, KnownCodePages{});
  return decoder != nullptr && decoder->Available() ? decoder : nullptr;
}

std::size_t CodePageDecoder::Decode(std::span<const std::uint8_t> bytes, char* out) const {
  char* const start = out;
  for (const std::uint8_t byte : bytes) {
    const Utf8& entry = table_[byte];
    out[0] = entry.bytes[0];
    if (entry.length > 1) {
      out[1] = entry.bytes[1];
      if (entry.length > 2) out[2] = entry.bytes[2];
    }
    out += entry.length;
  }
  return static_cast<std::size_t>(out - start);
}

}  // namespace educa::dbf
