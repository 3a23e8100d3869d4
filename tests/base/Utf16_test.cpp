// SPDX-License-Identifier: GPL-3.0-or-later
// Text between UTF-8 and UTF-16 units: every sequence of units Windows may hold in a name comes
// back unchanged, lone surrogates included.
#include "base/Utf16.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct Utf16Case {
  const char* name;
  std::string utf8;
  std::u16string units;
};

void PrintTo(const Utf16Case& c, std::ostream* out) { *out << c.name; }

class Utf16 : public testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16, GoesBothWaysUnchanged) {
  EXPECT_EQ(educa::Utf8OfUtf16(GetParam().units), GetParam().utf8);
  EXPECT_EQ(educa::Utf16OfUtf8(GetParam().utf8), GetParam().units);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16,
    testing::Values(Utf16Case{"empty", "", u""}, Utf16Case{"ascii", "Plenhora.ini", u"Plenhora.ini"},
                    Utf16Case{"two_bytes",
                              "\xC5\x81\xC3\xB3"
                              "d\xC5\xBA",
                              u"\u0141\u00F3d\u017A"},
                    Utf16Case{"three_bytes", "x\xE2\x88\x95y \xE6\x97\xA5", u"x\u2215y \u65E5"},
                    Utf16Case{"surrogate_pair", "\xF0\x9F\x93\x85", u"\U0001F4C5"},
                    Utf16Case{"highest_point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
                    // A surrogate without its pair: the three bytes of its value.
                    Utf16Case{"lone_high_surrogate",
                              "a\xED\xA0\x80"
                              "b",
                              std::u16string{u'a', 0xD800, u'b'}},
                    Utf16Case{"lone_low_surrogate", "\xED\xBF\xBF", std::u16string{0xDFFF}},
                    Utf16Case{"high_surrogate_at_the_end", "x\xED\xAF\xBF", std::u16string{u'x', 0xDBFF}},
                    Utf16Case{"low_before_high_is_no_pair", "\xED\xB0\x80\xED\xA0\x80",
                              std::u16string{0xDC00, 0xD800}}),
    test_support::CaseName{});

// Bytes that start no UTF-8 sequence (text in another encoding) stand for the units of their
// own values, so that nothing of them is lost.
TEST(Utf16OfUtf8, BytesOutsideUtf8AreUnitsOfTheirOwnValue) {
  const struct {
    const char* name;
    std::string bytes;
    std::u16string units;
  } cases[] = {
      {"latin1_letter", "A\xF1o", u"A\u00F1o"},
      {"cut_short", "v\xC3", u"v\u00C3"},
      {"stray_continuation", "\x80", u"\u0080"},
      {"past_the_last_code_point", "\xF4\x90\x80\x80", u"\u00F4\u0090\u0080\u0080"},
      {"five_byte_lead", "\xF8", u"\u00F8"},
  };
  for (const auto& c : cases) EXPECT_EQ(educa::Utf16OfUtf8(c.bytes), c.units) << c.name;
}

}  // namespace
