// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 a sequence at a time: what is well-formed, how many bytes one replacement character
// stands for where it is not, and the bytes of each code point.
#include "base/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One case for IsValidUtf8: a byte string and whether the whole of it must be accepted.
struct Utf8Case {
  const char* name;
  std::string bytes;
  bool valid;
};

// A string is valid only when every sequence in it is well-formed, so one bad or cut sequence
// after a valid prefix rejects it all, as in "cut at the end"; the empty string holds no sequence
// and is valid.
TEST(IsValidUtf8, AcceptsWellFormedAndRejectsTheRest) {
  const Utf8Case cases[] = {
      {"empty", "", true},
      {"ascii", "Plenhora.ini", true},
      {"two-byte",
       "C\xC3\xB3"
       "digos",
       true},
      {"three-byte euro", "\xE2\x82\xAC", true},
      {"four-byte", "\xF0\x9F\x93\x96", true},
      {"highest code point", "\xF4\x8F\xBF\xBF", true},
      {"lone Windows-1252 o acute",
       "C\xF3"
       "digos",
       false},
      {"continuation alone", "\x80", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three-byte", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut at the end", "ab\xE2\x82", false},
      {"lead byte F5", "\xF5\x80\x80\x80", false},
  };
  for (const Utf8Case& c : cases) EXPECT_EQ(educa::IsValidUtf8(c.bytes), c.valid) << c.name;
}

struct SequenceCase {
  const char* name;
  std::string bytes;
  // The expected illFormed is 0 wherever length is not, and the reverse.
  std::size_t length;     // of the well-formed sequence at the start, 0 for none
  std::size_t illFormed;  // when none: the bytes one U+FFFD replaces
};

// When the start is not well-formed, the result is 0 and illFormed tells how far one U+FFFD
// reaches: the bytes that could still begin a valid sequence, as in "three-byte cut after two"
// with 2, while a second byte outside its lead's range ends the subpart at the lead, giving 1.
TEST(Utf8SequenceLength, MeasuresTheSequenceOrTheMaximalIllFormedSubpart) {
  const SequenceCase cases[] = {
      {"ascii", "a\x80", 1, 0},
      {"two-byte then more", "\xC3\xB3x", 2, 0},
      {"four-byte", "\xF0\x9F\x93\x96", 4, 0},
      {"continuation alone", "\x80\x80", 0, 1},
      {"C0 lead", "\xC0\xAF", 0, 1},
      {"lead cut at the end", "\xC3", 0, 1},
      {"three-byte cut after two", "\xE2\x82", 0, 2},
      {"four-byte cut after three", "\xF0\x9F\x93x", 0, 3},
      {"overlong second byte", "\xE0\x80\xAF", 0, 1},
      {"surrogate second byte", "\xED\xA0\x80", 0, 1},
      {"past U+10FFFF second byte", "\xF4\x90\x80\x80", 0, 1},
  };
  for (const SequenceCase& c : cases) {
    // Starting at 0 makes the expected 0 for well-formed cases hold whether the call writes it or
    // leaves it.
    std::size_t illFormed = 0;
    EXPECT_EQ(educa::Utf8SequenceLength(c.bytes, &illFormed), c.length) << c.name;
    EXPECT_EQ(illFormed, c.illFormed) << c.name;
  }
}

TEST(EncodeUtf8, WritesEachLengthAndDecodesBack) {
  // The points sit on each side of every length boundary, so a wrong threshold shows as a wrong
  // byte count.
  const std::pair<char32_t, std::string> cases[] = {
      {U'a', "a"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xF3, "\xC3\xB3"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [point, bytes] : cases) {
    // The leading "<" checks that AppendUtf8 adds after what the string already holds rather than
    // replacing it.
    std::string out = "<";
    educa::AppendUtf8(out, point);
    EXPECT_EQ(out, "<" + bytes) << std::hex << static_cast<unsigned>(point);
    // The bytes written must read back as one well-formed sequence covering all of them.
    EXPECT_EQ(educa::Utf8SequenceLength(bytes), bytes.size()) << std::hex << static_cast<unsigned>(point);
  }
}

}  // namespace
