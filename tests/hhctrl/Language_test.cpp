// SPDX-License-Identifier: GPL-3.0-or-later
// A help file's language: the code page its #SYSTEM names for its title, contents, index and
// context map, on hand-made bytes and on a Polish file compiled by chmcmd.
#include "hhctrl/ChmArchive.h"
#include "hhctrl/ChmObjects.h"
#include "hhctrl/Sitemap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Copies the UTF-8 code units of a u8 literal byte for byte into a std::string, so expected texts
// compare directly with the parsers' UTF-8 std::string results.
std::string U8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

// The view borrows the string's storage, so the string must outlive the parse. A temporary such as
// the result of System(...) lasts to the end of the full expression that uses it.
educa::hhctrl::Bytes AsBytes(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Little-endian 16-bit word, low byte first. For example, 0x0415 is written as 0x15 then 0x04.
void PutWord(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

// Each record is its code word, a length word counting only the data bytes, then the data.
void PutRecord(std::string& out, unsigned code, const std::string& data) {
  PutWord(out, code);
  PutWord(out, static_cast<unsigned>(data.size()));
  out += data;
}

// #SYSTEM with the title (record 3) before the language (record 4), as compilers write it.
std::string System(const std::string& title, std::uint32_t lcid) {
  // The records follow a four-byte header.
  std::string data("\x03\0\0\0", 4);
  // The title keeps its terminating NUL, and that NUL is counted in the record's length.
  PutRecord(data, 3, title + std::string(1, '\0'));
  std::string language;
  // The LCID goes in as four little-endian bytes (0x0415 gives 15 04 00 00), padded with 24 zero
  // bytes to a 28-byte record.
  for (int i = 0; i < 4; ++i) language.push_back(static_cast<char>(lcid >> (8 * i)));
  PutRecord(data, 4, language + std::string(24, '\0'));
  return data;
}

// Each case gives title bytes in the code page that its LCID selects. The last case checks that a
// title already in UTF-8 comes through unchanged despite the 1251 code page.
TEST(ParseSystem, TheTitleInTheLanguagesCodePage) {
  struct Case {
    std::uint32_t lcid;
    std::string title;
    unsigned codePage;
    std::u8string_view decoded;
  };
  const Case cases[] = {
      {0x0415,
       "Pomoc: \xA3\xF3"
       "d\x9F",
       1250, u8"Pomoc: Łódź"},
      {0x0419, "\xD1\xEF\xF0\xE0\xE2\xEA\xE0", 1251, u8"Справка"},
      {0x0804, "\xB0\xEF\xD6\xFA", 936, u8"帮助"},
      {0x0C0A, "Ayuda de la aplicaci\xF3n", 1252, u8"Ayuda de la aplicación"},
      {0x0419, U8(u8"Справка"), 1251, u8"Справка"},  // already UTF-8
  };
  for (const Case& c : cases) {
    const educa::hhctrl::SystemInfo info = educa::hhctrl::ParseSystem(AsBytes(System(c.title, c.lcid)));
    EXPECT_EQ(info.lcid, c.lcid);
    EXPECT_EQ(info.codePage, c.codePage) << std::hex << c.lcid;
    EXPECT_EQ(info.title, U8(c.decoded)) << std::hex << c.lcid;
  }
  // Without a language record: Windows-1252.
  std::string noLanguage("\x03\0\0\0", 4);
  // This title has no terminating NUL and no language record follows, so decoding falls back to
  // 1252.
  PutRecord(noLanguage, 3, "Aplicaci\xF3n");
  EXPECT_EQ(educa::hhctrl::ParseSystem(AsBytes(noLanguage)).codePage, 1252u);
  EXPECT_EQ(educa::hhctrl::ParseSystem(AsBytes(noLanguage)).title, U8(u8"Aplicación"));
}

TEST(ParseContextMap, TopicNamesInTheCodePage) {
  // The strings block opens with a NUL, so the topic name starts at offset 1.
  const std::string strings = std::string("\0", 1) +
                              "\xB3\xF3"
                              "d\x9F.htm" +
                              std::string("\0", 1);
  // The leading value, 8, equals the byte length of the single entry that follows.
  std::string ivb("\x08\0\0\0", 4);
  // One entry of two 32-bit values: context 7, and offset 1 into the strings block.
  ivb += std::string("\x07\0\0\0\x01\0\0\0", 8);
  // The context map carries no language of its own, so the code page is passed in, as it would be
  // taken from #SYSTEM.
  const auto map = educa::hhctrl::ParseContextMap(AsBytes(ivb), AsBytes(strings), 1250);
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map[0].context, 7u);
  EXPECT_EQ(map[0].topic, U8(u8"łódź.htm"));
}

// The Polish file as chmcmd compiles it from sources in Windows-1250.
TEST(PolishHelpFile, TitleContentsAndIndexInPolish) {
  educa::hhctrl::ChmArchive::OpenError error{};
  const auto archive = educa::hhctrl::ChmArchive::Open(POLISH_CHM_PATH, error);
  ASSERT_TRUE(archive) << POLISH_CHM_PATH;
  const auto system = archive->Read("/#SYSTEM");
  ASSERT_TRUE(system);
  const educa::hhctrl::SystemInfo info = educa::hhctrl::ParseSystem(AsBytes(*system));
  EXPECT_EQ(info.lcid, 0x0415u);
  EXPECT_EQ(info.codePage, 1250u);
  EXPECT_EQ(info.title, U8(u8"Pomoc: Łódź i źródła"));
  // If a file is missing, value_or("") gives an empty sitemap, so the size assertion fails instead
  // of dereferencing an empty optional.
  const auto contents = educa::hhctrl::ParseSitemap(archive->Read("/polski.hhc").value_or(""), info.codePage);
  ASSERT_EQ(contents.size(), 2u);
  EXPECT_EQ(contents[0].name, U8(u8"Zarządzanie"));
  EXPECT_EQ(contents[1].name, U8(u8"Źródła"));
  const auto index = educa::hhctrl::ParseSitemap(archive->Read("/polski.hhk").value_or(""), info.codePage);
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index[0].name, U8(u8"Łódź"));
  // at(0) throws rather than reading past an entry that has no topics.
  EXPECT_EQ(index[0].topics.at(0).title, "Start");
  EXPECT_EQ(index[1].name, U8(u8"źródło"));
}

}  // namespace
