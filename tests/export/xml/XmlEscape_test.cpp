// SPDX-License-Identifier: GPL-3.0-or-later
// Escaping of attribute values: what passes, what is escaped, what is replaced; names allowed.
#include "export/XmlEscape.h"
#include "support/CaseName.h"

#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

using namespace std::string_view_literals;

// The UTF-8 bytes of U+FFFD, the replacement character the expected outputs use in place of each
// rejected byte or sequence; it is a plain literal, so `FFFD ""sv` and `"a" FFFD "b"sv` join into
// one literal that takes the `sv` suffix.
#define FFFD "\xEF\xBF\xBD"

// The input and output are string_views built from `sv` literals, so an embedded NUL, as in
// "a\0b"sv, stays part of the text rather than ending it.
struct EscapeCase {
  const char* name;
  std::string_view input;
  std::string_view expected;
};

// Some cases split a literal after a hex escape, as in "a\x7F" "b", because a following hex digit
// (a, b, A) would otherwise be read as part of the escape. The replacement rule shown: a byte that
// cannot be part of a valid sequence gets one U+FFFD each, while a valid prefix cut short gets a
// single U+FFFD and the interrupting byte starts afresh. For example, a cut three-byte prefix, a
// full four-byte character, a lone lead byte and a complete two-byte sequence give U+FFFD, the
// character, U+FFFD, the pair.
const EscapeCase kEscapeCases[] = {
    {"empty", ""sv, ""sv},
    {"plain ASCII", "Aula 1.1 (B)"sv, "Aula 1.1 (B)"sv},
    {"markup characters; the apostrophe stays", "a&b<c>d\"e'f"sv, "a&amp;b&lt;c&gt;d&quot;e'f"sv},
    {"an entity-like text is escaped again", "&amp;"sv, "&amp;amp;"sv},
    {"tab, line feed and CR as references", "a\tb\nc\rd\r\n"sv, "a&#9;b&#10;c&#13;d&#13;&#10;"sv},
    {"leading and trailing spaces stay", "  x  "sv, "  x  "sv},
    {"DEL stays",
     "a\x7F"
     "b"sv,
     "a\x7F"
     "b"sv},
    {"accented letters stay", "Educación Física, Ibáñez, Ñ, ü, º"sv, "Educación Física, Ibáñez, Ñ, ü, º"sv},
    {"C1 controls stay", "\xC2\x80\xC2\x85\xC2\x8A\xC2\x9F"sv, "\xC2\x80\xC2\x85\xC2\x8A\xC2\x9F"sv},
    {"edges of the allowed ranges stay", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBC\xEF\xB7\x90"sv,
     "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBC\xEF\xB7\x90"sv},
    {"U+FFFD itself stays", FFFD ""sv, FFFD ""sv},
    {"four-byte characters stay, up to U+10FFFF", "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"sv,
     "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"sv},
    {"NUL becomes U+FFFD", "a\0b"sv, "a" FFFD "b"sv},
    {"C0 controls other than tab, LF, CR: one U+FFFD each", "\x01\x08\x0B\x0C\x0E\x1F"sv,
     FFFD FFFD FFFD FFFD FFFD FFFD ""sv},
    {"U+FFFE and U+FFFF", "x\xEF\xBF\xBE\xEF\xBF\xBFy"sv, "x" FFFD FFFD "y"sv},
    {"stray continuation bytes",
     "a\x80\xBF"
     "b"sv,
     "a" FFFD FFFD "b"sv},
    {"bytes that never start a sequence", "\xC0\xC1\xF5\xFF"sv, FFFD FFFD FFFD FFFD ""sv},
    {"a Windows-1252 byte before ASCII",
     "Mat\xE9m"
     "aticas"sv,
     "Mat" FFFD "maticas"sv},
    {"overlong forms: one per byte", "\xC0\x80\xE0\x80\x80\xF0\x80\x80\x80"sv,
     FFFD FFFD FFFD FFFD FFFD FFFD FFFD FFFD FFFD ""sv},
    {"encoded surrogates: one per byte", "\xED\xA0\x80\xED\xBF\xBF"sv, FFFD FFFD FFFD FFFD FFFD FFFD ""sv},
    {"beyond U+10FFFF: one per byte", "\xF4\x90\x80\x80"sv, FFFD FFFD FFFD FFFD ""sv},
    {"a sequence cut short by ASCII: one for the prefix",
     "\xE2\x82"
     "A"sv,
     FFFD "A"sv},
    {"a sequence cut short by another sequence", "\xF0\x9F\x98\xF0\x9F\x98\x80\xC3\xC3\xA9"sv,
     FFFD "\xF0\x9F\x98\x80" FFFD "\xC3\xA9"sv},
    {"a sequence cut short by the end", "ok\xF0\x9F\x98"sv, "ok" FFFD ""sv},
    {"a lone lead byte at the end", "\xC3"sv, FFFD ""sv},
};

// gtest finds this PrintTo by argument-dependent lookup in the same namespace, so a failing case
// is reported by its name rather than by its raw bytes.
void PrintTo(const EscapeCase& escapeCase, std::ostream* out) { *out << escapeCase.name; }

class ExchangeEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(ExchangeEscape, GivesTheExpectedBytes) {
  EXPECT_EQ(educa::exchange::EscapeAttributeValue(GetParam().input), GetParam().expected);
}

// test_support::CaseName{} is the name generator gtest calls once for each element of
// kEscapeCases.
INSTANTIATE_TEST_SUITE_P(Values, ExchangeEscape, testing::ValuesIn(kEscapeCases), test_support::CaseName{});

// The escaped text is added after whatever the string already holds, and the existing prefix is
// left untouched.
TEST(ExchangeEscape, AppendsToWhatIsThere) {
  std::string out = " A=\"";
  educa::exchange::AppendEscapedAttributeValue(out, "<x>");
  EXPECT_EQ(out, " A=\"&lt;x&gt;");
}

// Accepted names start with a letter or underscore and may then hold digits, dots, hyphens and
// underscores. The empty name, a leading digit, hyphen or dot, a space, a colon, a non-ASCII
// letter, a quote, an equals sign and an angle bracket are all rejected.
TEST(ExchangeXmlName, AcceptsOnlyTheNamesWeWrite) {
  for (const std::string_view name : {"A"sv, "ASIGF"sv, "autor"sv, "_x"sv, "x.y-z_1"sv, "HORASEM"sv}) {
    EXPECT_TRUE(educa::exchange::IsXmlName(name)) << name;
  }
  for (const std::string_view name :
       {""sv, "1A"sv, "-A"sv, ".A"sv, "A B"sv, "A:B"sv, "\xC3\x81"sv, "A\""sv, "A="sv, "<A"sv}) {
    EXPECT_FALSE(educa::exchange::IsXmlName(name)) << name;
  }
}

}  // namespace
