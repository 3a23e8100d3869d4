// SPDX-License-Identifier: GPL-3.0-or-later
// Help-file text: UTF-8 or Windows-1252 bytes, character references, declared character sets.
#include "help/hhctrl/Text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// One row of the UTF-8 table: name labels a failing expectation, bytes is checked as raw bytes,
// and valid is the answer IsValidUtf8 must give.
struct Utf8Case {
  const char* name;
  std::string bytes;
  bool valid;
};

// The rows cover each sequence length and the highest code point, then each kind of rejection: a
// lone Windows-1252 byte, a stray continuation byte, overlong forms, a surrogate, a value past the
// last code point, a sequence cut at the end and a lead byte no sequence may start with. The empty
// string counts as valid.
TEST(IsValidUtf8, AcceptsWellFormedAndRejectsTheRest) {
  const Utf8Case cases[] = {
      {"empty", "", true},
      {"ascii", "Plenhora.ini", true},
      {"two-byte", "C\xC3\xB3" "digos", true},
      {"three-byte euro", "\xE2\x82\xAC", true},
      {"four-byte", "\xF0\x9F\x93\x96", true},
      {"highest code point", "\xF4\x8F\xBF\xBF", true},
      {"lone Windows-1252 o acute", "C\xF3" "digos", false},
      {"continuation alone", "\x80", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three-byte", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut at the end", "ab\xE2\x82", false},
      {"lead byte F5", "\xF5\x80\x80\x80", false},
  };
  // All rows run in one test, so streaming the name is what tells which row failed.
  for (const Utf8Case& c : cases) EXPECT_EQ(hhctrl::IsValidUtf8(c.bytes), c.valid) << c.name;
}

// Text that is already valid UTF-8 passes through untouched; anything else is read byte by byte as
// Windows-1252, including the 0x80-0x9F range, and the bytes Windows-1252 leaves unassigned come
// out as the C1 controls of the same number.
TEST(BytesToUtf8, KeepsUtf8AndConvertsWindows1252) {
  const std::pair<std::string, std::string> cases[] = {
      {"Educaci\xC3\xB3n", "Educaci\xC3\xB3n"},                // already UTF-8
      {"Educaci\xF3n", "Educaci\xC3\xB3n"},                    // Latin-1 range
      {"\x80 \x85 \x93x\x94", "\xE2\x82\xAC \xE2\x80\xA6 \xE2\x80\x9Cx\xE2\x80\x9D"},  // 0x80-0x9F
      {"\x81\x8D", "\xC2\x81\xC2\x8D"},                        // unassigned: C1 controls
      {"a\xFF", "a\xC3\xBF"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(hhctrl::BytesToUtf8(in), out) << in;
}

// Named and numeric references decode, and numbers out of range, zero or too large to hold become
// the replacement character instead of wrapping round. Anything malformed stays exactly as
// written: an unknown name, a missing semicolon, empty or bad digits, or a bare ampersand.
TEST(DecodeEntities, NamedNumericAndLeftAlone) {
  const std::pair<std::string, std::string> cases[] = {
      {"C&oacute;digos", "C\xC3\xB3" "digos"},
      {"Espa&ntilde;a &amp; m&aacute;s&hellip;", "Espa\xC3\xB1" "a & m\xC3\xA1s\xE2\x80\xA6"},
      {"&lt;b&gt; &quot;x&quot; &apos;", "<b> \"x\" '"},
      {"&Aacute;&AElig;&yuml;&Yuml;", "\xC3\x81\xC3\x86\xC3\xBF\xC5\xB8"},
      {"&#243;&#xF3;&#XF3;", "\xC3\xB3\xC3\xB3\xC3\xB3"},
      {"&#128;", "\xE2\x82\xAC"},          // as browsers: the Windows-1252 euro
      {"&#0;&#xD800;&#1114112;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"&#99999999999999999999;", "\xEF\xBF\xBD"},  // no overflow into a valid character
      {"&nosuch; & &amp &#; &#x; &#12a;", "&nosuch; & &amp &#; &#x; &#12a;"},
      {"AT&T", "AT&T"},
      {"&", "&"},
      {"fin &aacute", "fin &aacute"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(hhctrl::DecodeEntities(in), out) << in;
}

// Both meta forms are matched case-blind and the name comes back lower-cased, with spaces around
// '=' allowed; "charset=" in body text is not a declaration, and no declaration gives an empty
// string.
TEST(DeclaredCharset, FromEitherFormOfMeta) {
  const std::pair<std::string, std::string> cases[] = {
      {R"(<meta http-equiv="Content-Type" content="text/html; charset=utf-8">)", "utf-8"},
      {R"(<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=Windows-1252">)", "windows-1252"},
      {R"(<meta charset='ISO-8859-1'>)", "iso-8859-1"},
      {R"(<meta charset = "koi8-r" >)", "koi8-r"},
      {R"(<meta name="GENERATOR" content="x"><p>charset=utf-8</p>)", ""},
      {R"(<html><title>sin declarar</title>)", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(hhctrl::DeclaredCharset(in), out) << in;
}

// A declared charset is followed even when the bytes would pass as UTF-8, but a UTF-8 declaration
// whose bytes are invalid falls back to Windows-1252, as does a page that declares nothing.
TEST(HtmlToUtf8, FollowsTheDeclarationFallingBackToWindows1252) {
  const std::string utf8Page = "<meta charset=\"utf-8\">Educaci\xC3\xB3n";
  const std::string latinPage = "<meta charset=\"iso-8859-1\">Educaci\xC3\xB3n";  // declared Latin-1
  const std::string lyingPage = "<meta charset=\"utf-8\">Educaci\xF3n";           // says UTF-8, is not
  const std::string plainPage = "<p>Educaci\xF3n \x93" "F1\x94";
  EXPECT_EQ(hhctrl::HtmlToUtf8(utf8Page), utf8Page);
  // Declared Latin-1, the page's two UTF-8 bytes are each widened on their own, so they come out
  // as four.
  EXPECT_EQ(hhctrl::HtmlToUtf8(latinPage), "<meta charset=\"iso-8859-1\">Educaci\xC3\x83\xC2\xB3n");
  EXPECT_EQ(hhctrl::HtmlToUtf8(lyingPage), "<meta charset=\"utf-8\">Educaci\xC3\xB3n");
  EXPECT_EQ(hhctrl::HtmlToUtf8(plainPage), "<p>Educaci\xC3\xB3n \xE2\x80\x9C" "F1\xE2\x80\x9D");
  // A charset neither form handles gives nullopt instead of a guess, leaving the conversion to the
  // caller.
  EXPECT_EQ(hhctrl::HtmlToUtf8("<meta charset=\"koi8-r\">x"), std::nullopt);  // left to the caller
}

}  // namespace
