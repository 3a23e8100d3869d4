// SPDX-License-Identifier: GPL-3.0-or-later
// Language driver bytes and the decoding tables of the code pages.
#include "export/dbf/CodePage.h"
#include "base/Utf8.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace educa::dbf {
namespace {

using test_support::CaseName;

struct DriverCase {
  std::uint8_t driver;
  int codePage;
};

class DbfLanguageDriver : public ::testing::TestWithParam<DriverCase> {};

// A language driver byte maps to the code page number it stands for. An unknown byte such as 0xEE
// maps to 0.
TEST_P(DbfLanguageDriver, NamesItsCodePage) { EXPECT_EQ(CodePageForDriver(GetParam().driver), GetParam().codePage); }

// Each instance is named from its byte in two uppercase hex digits and its code page, so a failure
// names the driver directly.
INSTANTIATE_TEST_SUITE_P(DBaseAndFoxProBytes, DbfLanguageDriver,
                         ::testing::Values(DriverCase{0x00, 1252}, DriverCase{0x01, 437}, DriverCase{0x02, 850},
                                           DriverCase{0x03, 1252}, DriverCase{0x57, 1252}, DriverCase{0x58, 1252},
                                           DriverCase{0x59, 1252}, DriverCase{0x18, 437}, DriverCase{0x14, 850},
                                           DriverCase{0x1F, 852}, DriverCase{0x64, 852}, DriverCase{0xC8, 1250},
                                           DriverCase{0xC9, 1251}, DriverCase{0x26, 866}, DriverCase{0x65, 866},
                                           DriverCase{0x66, 865}, DriverCase{0x6A, 737}, DriverCase{0x6B, 857},
                                           DriverCase{0xCA, 1254}, DriverCase{0xCB, 1253}, DriverCase{0x7D, 1255},
                                           DriverCase{0x7E, 1256}, DriverCase{0x7B, 932}, DriverCase{0x4D, 936},
                                           DriverCase{0xEE, 0}),
                         [](const testing::TestParamInfo<DriverCase>& row) {
                           char name[32];
                           std::snprintf(name, sizeof name, "Byte%02XIs%d", row.param.driver, row.param.codePage);
                           return std::string(name);
                         });

// Test helper. A page without a decoder yields a marker text, so the expectation fails readably.
// The buffer is sized for the worst case of kMaxUtf8PerByte per input byte. It is then cut to the
// count of bytes that Decode reports it wrote.
std::string Decode(int codePage, std::vector<std::uint8_t> bytes) {
  const CodePageDecoder* decoder = CodePageDecoder::For(codePage);
  if (decoder == nullptr) return "<no decoder>";
  std::string out(bytes.size() * CodePageDecoder::kMaxUtf8PerByte, '\0');
  out.resize(decoder->Decode(bytes, out.data()));
  return out;
}

struct ByteCase {
  const char* name;
  int codePage;
  std::uint8_t byte;
  const char* utf8;
};

// Lets failure messages show the case's name instead of the struct's bytes.
std::ostream& operator<<(std::ostream& out, const ByteCase& c) { return out << c.name; }

class DbfDecodedByte : public ::testing::TestWithParam<ByteCase> {};

TEST_P(DbfDecodedByte, IsTheCharacterOfItsCodePage) {
  EXPECT_EQ(Decode(GetParam().codePage, {GetParam().byte}), GetParam().utf8);
}

// In Windows-1252, the bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character. They must decode
// to the control character of the same value, so no byte is lost or refused. The "AsOnWindows"
// cases pin characters chosen to match Windows' own tables.
INSTANTIATE_TEST_SUITE_P(
    Pages, DbfDecodedByte,
    ::testing::Values(
        ByteCase{"Euro1252", 1252, 0x80, "€"}, ByteCase{"Enye1252", 1252, 0xF1, "ñ"},
        ByteCase{"Undefined81In1252", 1252, 0x81, "\u0081"}, ByteCase{"Undefined8DIn1252", 1252, 0x8D, "\u008d"},
        ByteCase{"Undefined8FIn1252", 1252, 0x8F, "\u008f"}, ByteCase{"Undefined90In1252", 1252, 0x90, "\u0090"},
        ByteCase{"Undefined9DIn1252", 1252, 0x9D, "\u009d"}, ByteCase{"Enye850", 850, 0xA4, "ñ"},
        ByteCase{"AAcute850", 850, 0xB5, "Á"}, ByteCase{"Enye437", 437, 0xA4, "ñ"},
        ByteCase{"BoxDrawing437", 437, 0xC9, "╔"}, ByteCase{"LStroke852", 852, 0x9D, "Ł"},
        ByteCase{"LStroke1250", 1250, 0xB3, "ł"}, ByteCase{"CyrillicA1251", 1251, 0xC0, "А"},
        ByteCase{"CyrillicA866", 866, 0x80, "А"}, ByteCase{"Alef1255", 1255, 0xE0, "א"},
        ByteCase{"Undefined1253KeepsItsValue", 1253, 0xAA, "\u00aa"}, ByteCase{"Thai874", 874, 0xA1, "ก"},
        ByteCase{"HolamHaser1255AsOnWindows", 1255, 0xCA, "\u05ba"},
        ByteCase{"OhmSignMacRomanAsOnWindows", 10000, 0xBD, "\u2126"},
        ByteCase{"AppleLogoMacRomanAsOnWindows", 10000, 0xF0, "\uf8ff"},
        ByteCase{"CentSignMacCyrillicAsOnWindows", 10007, 0xA2, "\u00a2"}, ByteCase{"AsciiStaysAscii", 850, 'A', "A"}),
    CaseName());

// Every byte from 1 to 255 of each listed page must decode to exactly one well-formed UTF-8
// character. The text must not be empty, and the length of its first UTF-8 sequence must equal its
// whole size. Byte 0 is left out.
TEST(DbfDecodedByte, EveryByteOfEveryPageIsValidUtf8) {
  for (const int page : {437,  737,  850,  852,  857,  860,  861,  863,  865,   866,   874,
                         1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 10000, 10007, 10029}) {
    // The assertion stops the test on a missing decoder. Otherwise every byte of that page would
    // only be compared against the "<no decoder>" marker.
    ASSERT_NE(CodePageDecoder::For(page), nullptr) << page;
    for (unsigned byte = 1; byte < 256; ++byte) {
      const std::string text = Decode(page, {static_cast<std::uint8_t>(byte)});
      SCOPED_TRACE(std::to_string(page) + " byte " + std::to_string(byte));
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(educa::Utf8SequenceLength(text), text.size());  // one well-formed character
    }
  }
}

// For returns null for these pages. That covers both the double-byte pages and numbers it does not
// know.
TEST(DbfDecodedByte, DoubleByteAndUnknownPagesHaveNoDecoder) {
  for (const int page : {0, 620, 895, 932, 936, 949, 950, 10006, 65001}) {
    EXPECT_EQ(CodePageDecoder::For(page), nullptr) << page;
  }
}

// One text mixes UTF-8 widths: ASCII stays one byte, 0xE9 becomes two bytes (é) and 0x80 becomes
// three (€). This checks that Decode advances its output by each character's own length.
TEST(DbfDecodedByte, ATextMixesWidths) { EXPECT_EQ(Decode(1252, {'P', 0xE9, 'r', 'e', 'z', ' ', 0x80}), "Pérez €"); }

}  // namespace
}  // namespace educa::dbf
