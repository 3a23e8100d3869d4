// SPDX-License-Identifier: GPL-3.0-or-later
// Help-file text: UTF-8, UTF-16 or the code page of the file's language, character references,
// declared character sets.
#include "hhctrl/Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Readable expectations: the UTF-8 of a u8"" literal as the bytes the functions return.
std::string U8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

// Bytes already valid as UTF-8 pass through unchanged, and any other bytes are read as
// Windows-1252. The bytes 0x81 and 0x8D, which Windows-1252 leaves unassigned, become the C1
// control characters U+0081 and U+008D rather than U+FFFD.
TEST(BytesToUtf8, KeepsUtf8AndConvertsWindows1252) {
  const std::pair<std::string, std::string> cases[] = {
      {"Educaci\xC3\xB3n", "Educaci\xC3\xB3n"},                                        // already UTF-8
      {"Educaci\xF3n", "Educaci\xC3\xB3n"},                                            // Latin-1 range
      {"\x80 \x85 \x93x\x94", "\xE2\x82\xAC \xE2\x80\xA6 \xE2\x80\x9Cx\xE2\x80\x9D"},  // 0x80-0x9F
      {"\x81\x8D", "\xC2\x81\xC2\x8D"},                                                // unassigned: C1 controls
      {"a\xFF", "a\xC3\xBF"},
  };
  // Streaming the input into the assertion puts the failing case's bytes into the failure message.
  for (const auto& [in, out] : cases) EXPECT_EQ(educa::hhctrl::BytesToUtf8(in), out) << in;
}

// Covers named references, decimal references and hexadecimal ones with either "x" or "X". A
// reference with no closing semicolon, an unknown name, no digits, or a non-digit before the
// semicolon is copied through as written.
TEST(DecodeEntities, NamedNumericAndLeftAlone) {
  // Code points that cannot be characters (zero, a surrogate such as 0xD800, anything above
  // 0x10FFFF) and numbers too large for any integer all give exactly one U+FFFD each.
  const std::pair<std::string, std::string> cases[] = {
      {"C&oacute;digos",
       "C\xC3\xB3"
       "digos"},
      {"Espa&ntilde;a &amp; m&aacute;s&hellip;",
       "Espa\xC3\xB1"
       "a & m\xC3\xA1s\xE2\x80\xA6"},
      {"&lt;b&gt; &quot;x&quot; &apos;", "<b> \"x\" '"},
      {"&Aacute;&AElig;&yuml;&Yuml;", "\xC3\x81\xC3\x86\xC3\xBF\xC5\xB8"},
      {"&#243;&#xF3;&#XF3;", "\xC3\xB3\xC3\xB3\xC3\xB3"},
      {"&#128;", "\xE2\x82\xAC"},  // as browsers: the Windows-1252 euro
      {"&#0;&#xD800;&#1114112;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"&#99999999999999999999;", "\xEF\xBF\xBD"},  // no overflow into a valid character
      {"&nosuch; & &amp &#; &#x; &#12a;", "&nosuch; & &amp &#; &#x; &#12a;"},
      {"AT&T", "AT&T"},
      {"&", "&"},
      {"fin &aacute", "fin &aacute"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(educa::hhctrl::DecodeEntities(in), out) << in;
}

// The result is lowercased. It is found in an http-equiv content value or in a bare charset
// attribute, with single, double or no quotes and spaces around "=". A "charset=" outside a meta
// tag does not count.
TEST(DeclaredCharset, FromEitherFormOfMeta) {
  // An empty result means no declaration.
  const std::pair<std::string, std::string> cases[] = {
      {R"(<meta http-equiv="Content-Type" content="text/html; charset=utf-8">)", "utf-8"},
      {R"(<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=Windows-1252">)", "windows-1252"},
      {R"(<meta charset='ISO-8859-1'>)", "iso-8859-1"},
      {R"(<meta charset = "koi8-r" >)", "koi8-r"},
      {R"(<meta name="GENERATOR" content="x"><p>charset=utf-8</p>)", ""},
      {R"(<html><title>sin declarar</title>)", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(educa::hhctrl::DeclaredCharset(in), out) << in;
}

// A declaration that the bytes contradict, or no declaration at all, falls back to Windows-1252.
// An encoding this function cannot read gives nullopt instead of a guess.
TEST(HtmlToUtf8, FollowsTheDeclarationFallingBackToWindows1252) {
  const std::string utf8Page = "<meta charset=\"utf-8\">Educaci\xC3\xB3n";
  const std::string latinPage = "<meta charset=\"iso-8859-1\">Educaci\xC3\xB3n";  // declared Latin-1
  const std::string lyingPage = "<meta charset=\"utf-8\">Educaci\xF3n";           // says UTF-8, is not
  const std::string plainPage =
      "<p>Educaci\xF3n \x93"
      "F1\x94";
  EXPECT_EQ(educa::hhctrl::HtmlToUtf8(utf8Page), utf8Page);
  // Declared Latin-1 is obeyed even on UTF-8 bytes: C3 and B3 are each read as a Latin-1
  // character, so they come out as C3 83 and C2 B3.
  EXPECT_EQ(educa::hhctrl::HtmlToUtf8(latinPage), "<meta charset=\"iso-8859-1\">Educaci\xC3\x83\xC2\xB3n");
  // The page claims UTF-8, but byte F3 is not valid UTF-8, so the page is read as Windows-1252 and
  // F3 becomes C3 B3.
  EXPECT_EQ(educa::hhctrl::HtmlToUtf8(lyingPage), "<meta charset=\"utf-8\">Educaci\xC3\xB3n");
  EXPECT_EQ(educa::hhctrl::HtmlToUtf8(plainPage),
            "<p>Educaci\xC3\xB3n \xE2\x80\x9C"
            "F1\xE2\x80\x9D");
  EXPECT_EQ(educa::hhctrl::HtmlToUtf8("<meta charset=\"koi8-r\">x"), std::nullopt);  // left to the caller
}

// A mark is removed from the output. UTF-16 in either byte order is converted even though
// "unicode" is not a declared set the function otherwise reads.
TEST(HtmlToUtf8, AByteOrderMarkWinsOverTheDeclaration) {
  // A UTF-8 page marked charset=unicode, and UTF-16 pages whatever they declare.
  EXPECT_EQ(educa::hhctrl::HtmlToUtf8("\xEF\xBB\xBF<meta charset=\"unicode\">Educaci\xC3\xB3n"),
            "<meta charset=\"unicode\">Educaci\xC3\xB3n");
  // The length is given because the UTF-16 bytes contain zeros, which would end a plain C string.
  // FF FE marks little-endian, so "\xF3\0" is U+00F3.
  EXPECT_EQ(educa::hhctrl::HtmlToUtf8(std::string("\xFF\xFE<\0p\0>\0\xF3\0", 10)), "<p>\xC3\xB3");
  // FE FF marks big-endian, so the last two bytes, 04 1F, are U+041F.
  EXPECT_EQ(educa::hhctrl::HtmlToUtf8(std::string("\xFE\xFF\0<\0p\0>\x04\x1F", 10)), U8(u8"<p>П"));
}

// Zero and any unlisted LCID, such as 0xFFFFFFFF, map to 1252. Serbian and Azeri get a different
// code page for the Latin and Cyrillic variants of the same language.
TEST(CodePageOfLcid, WindowsAnsiCodePageOfEachLanguage) {
  const std::pair<std::uint32_t, unsigned> cases[] = {
      {0x0C0A, 1252}, {0x0409, 1252}, {0x0416, 1252}, {0x0407, 1252},     {0x040C, 1252},  // western
      {0x0415, 1250}, {0x0405, 1250}, {0x040E, 1250}, {0x041A, 1250},     {0x081A, 1250},  // Serbian Latin
      {0x0419, 1251}, {0x0422, 1251}, {0x0402, 1251}, {0x0C1A, 1251},                      // Serbian Cyrillic
      {0x0408, 1253}, {0x041F, 1254}, {0x042C, 1254}, {0x082C, 1251},                      // Azeri Latin, Cyrillic
      {0x040D, 1255}, {0x0401, 1256}, {0x0429, 1256}, {0x0425, 1257},     {0x0427, 1257}, {0x042A, 1258},
      {0x041E, 874},  {0x0411, 932},  {0x0412, 949},  {0x0804, 936},      {0x1004, 936},  {0x0404, 950},
      {0x0C04, 950},  {0x1404, 950},  {0, 1252},      {0xFFFFFFFF, 1252},
  };
  // Hexadecimal output in failure messages makes the failing LCID readable in its usual form.
  for (const auto& [lcid, codePage] : cases)
    EXPECT_EQ(educa::hhctrl::CodePageOfLcid(lcid), codePage) << std::hex << lcid;
}

// One case per supported Windows code page, single-byte and double-byte, plus the fallback and
// failure cases.
TEST(CodePageToUtf8, EachFamilyOfCodePages) {
  struct Case {
    unsigned codePage;
    std::string bytes;
    std::u8string_view text;
  };
  // Code page 437 is not read, so its bytes are taken as 1252. A byte undefined in the code page,
  // or a lead byte with no trail byte at the end, gives one U+FFFD, and decoding carries on.
  const Case cases[] = {
      {1250,
       "\xB3\xF3"
       "d\x9F",
       u8"łódź"},
      {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", u8"Привет"},
      {1253, "\xC5\xEB\xEB\xE7\xED\xE9\xEA\xDC", u8"Ελληνικά"},
      {1254, "\xF0\xFD\xFE", u8"ğış"},
      {1255, "\xF9\xEC\xE5\xED", u8"שלום"},
      {1256, "\xE3\xD1\xCD\xC8\xC7", u8"مرحبا"},
      {1257, "\xE0\xE8\xEB", u8"ąčė"},
      {874, "\xC0\xD2\xC9\xD2", u8"ภาษา"},
      {936, "\xB0\xEF\xD6\xFA", u8"帮助"},
      {950, "\xC0\xB0\xA7U", u8"幫助"},
      {932, "\x83w\x83\x8B\x83v", u8"ヘルプ"},
      {949, "\xB5\xB5\xBF\xF2\xB8\xBB", u8"도움말"},
      {1252, "Educaci\xF3n \x80", u8"Educación €"},
      {437, "Educaci\xF3n", u8"Educación"},  // a code page we do not read: as 1252
      {1253,
       "a\xAA"
       "b",
       u8"a\uFFFDb"},                       // a byte the code page leaves undefined
      {936, "\xB0\xEF\xB0", u8"帮\uFFFD"},  // a double-byte character cut at the end
      {1251, "", u8""},
  };
  for (const Case& c : cases) EXPECT_EQ(educa::hhctrl::CodePageToUtf8(c.bytes, c.codePage), U8(c.text)) << c.codePage;
}

// Order of precedence: a byte order mark first, then valid UTF-8, and only then the given code
// page.
TEST(TextToUtf8, MarkThenUtf8ThenTheCodePage) {
  EXPECT_EQ(educa::hhctrl::TextToUtf8("\xCF\xF0\xE8", 1251), U8(u8"При"));
  EXPECT_EQ(educa::hhctrl::TextToUtf8(U8(u8"При"), 1251), U8(u8"При"));  // valid UTF-8 stays
  // The UTF-8 mark is removed, and the code page argument is ignored.
  EXPECT_EQ(educa::hhctrl::TextToUtf8("\xEF\xBB\xBF"
                                      "abc",
                                      1251),
            "abc");
  // Little-endian UTF-16 is taken from its mark even when the code page is 1252: 1F 04 is U+041F.
  EXPECT_EQ(educa::hhctrl::TextToUtf8(std::string("\xFF\xFE\x1F\x04", 4), 1252), U8(u8"П"));
  // D83D DCD6 is a surrogate pair and decodes to one character outside the BMP. The odd byte left
  // over becomes U+FFFD.
  EXPECT_EQ(educa::hhctrl::TextToUtf8(std::string("\xFF\xFE\x3D\xD8\xD6\xDC"
                                                  "x",
                                                  7),
                                      1252),
            U8(u8"📖\uFFFD"));
}

// A reference in the range U+0080 to U+00FF stands for that byte of the code page. For example,
// &sup3; is 0xB3, which Windows-1250 reads as ł. References above U+00FF and ASCII references keep
// their Unicode meaning.
TEST(DecodeCodePageText, LatinOneReferencesStandForBytesOfTheCodePage) {
  struct Case {
    const char* name;
    unsigned codePage;
    std::string text;
    std::u8string_view decoded;
  };
  // The two references &deg; and &iuml; give two bytes that form one GBK character in code page
  // 936. Names of letters found only in Windows-1250, such as &Dstrok;, are turned back into their
  // 1250 byte before code page 1251 reads it.
  const Case cases[] = {
      {"Polish written by references", 1250, "&sup3;&oacute;d&#159;", u8"łódź"},
      {"references and raw bytes mixed", 1250,
       "Zarz&sup1;dzanie \x8C"
       "ciek&sup1;",
       u8"Zarządzanie Ścieką"},
      {"Russian by references", 1251, "&Iuml;&eth;&egrave;&acirc;&aring;&ograve;", u8"Привет"},
      // Other editors name a byte by the letter Windows-1250 gives it, where Latin-1 has none.
      {"Russian by the names of Windows-1250", 1251, "&Dstrok;&racute;&ccedil;&auml;&lacute;&euml; &Scaron;",
       u8"Раздел Љ"},
      {"a letter the code page has, or a number, means itself", 1251, "&euro; &ndash; &#272;", u8"€ – Đ"},
      {"in Windows-1252 such names mean their letters", 1252, "&Dstrok;&lstrok;", u8"Đł"},
      {"in Windows-1250 too", 1250, "&Dstrok;&lstrok;", u8"Đł"},
      {"a double-byte character as two references", 936, "&deg;&iuml;\xD6&uacute;", u8"帮助"},
      {"hex numeric reference", 1250, "&#xB3;", u8"ł"},
      {"references above U+00FF keep their meaning", 1250, "&#322; &hellip; &euro;", u8"ł … €"},
      {"ASCII references keep their meaning", 1251, "a &amp; b &lt;c&gt;", u8"a & b <c>"},
      {"in Windows-1252 the same as Unicode", 1252, "&sup3; &oacute; &#128;", u8"³ ó €"},
      {"not references", 1250, "AT&T &nosuch; &", u8"AT&T &nosuch; &"},
  };
  for (const Case& c : cases) EXPECT_EQ(educa::hhctrl::DecodeCodePageText(c.text, c.codePage), U8(c.decoded)) << c.name;
}

// Characters U+0080 to U+00FF in UTF-8 text are re-read as bytes of the code page. Under 1252
// nothing changes, and neither does text that already holds characters above U+00FF or is plain
// ASCII.
TEST(Latin1AsCodePage, LinksWrittenByReferencesInAPageOfAnotherCodePage) {
  // As a Russian help file's page writes "Ввеaение.htm": href="&Acirc;&acirc;&aring;a&aring;..."
  EXPECT_EQ(educa::hhctrl::Latin1AsCodePage(U8(u8"Ââåaåíèå.htm"), 1251), U8(u8"Ввеaение.htm"));
  EXPECT_EQ(educa::hhctrl::Latin1AsCodePage(U8(u8"³ódü.htm"), 1250), U8(u8"łódü.htm"));
  EXPECT_EQ(educa::hhctrl::Latin1AsCodePage(U8(u8"Ââå.htm"), 1252), U8(u8"Ââå.htm"));
  EXPECT_EQ(educa::hhctrl::Latin1AsCodePage(U8(u8"Вве.htm"), 1251), U8(u8"Вве.htm"));  // Cyrillic already
  EXPECT_EQ(educa::hhctrl::Latin1AsCodePage("plain.htm", 1251), "plain.htm");
}

// Precedence: a byte order mark, then a declaration the bytes bear out, then the file's own code
// page. Unlike HtmlToUtf8, a false or unreadable declaration falls back to the file's code page,
// not to 1252.
TEST(PageToUtf8, MarkThenDeclarationThenTheFilesCodePage) {
  struct Case {
    const char* name;
    unsigned codePage;
    std::string page;
    std::u8string_view text;
  };
  // GB2312 is read as code page 936. "charset=unicode" without a mark means UTF-8 if the bytes are
  // valid UTF-8, and otherwise the file's code page.
  const Case cases[] = {
      {"no declaration: the file's code page", 1251, "<p>\xCF\xF0\xE8", u8"<p>При"},
      {"no declaration, valid UTF-8", 1251, U8(u8"<p>При"), u8"<p>При"},
      {"declared Windows-1250 in a Spanish file", 1252, "<meta charset=windows-1250><p>\xB3",
       u8"<meta charset=windows-1250><p>ł"},
      {"declared GB2312, read as GBK", 1252, "<meta charset=gb2312>\xB0\xEF", u8"<meta charset=gb2312>帮"},
      {"declared Latin-1", 1251, "<meta charset=iso-8859-1>\xF3", u8"<meta charset=iso-8859-1>ó"},
      {"declared UTF-8 but is not", 1251, "<meta charset=utf-8>\xCF", u8"<meta charset=utf-8>П"},
      {"a set nothing reads", 1250, "<meta charset=x-nada>\xB3", u8"<meta charset=x-nada>ł"},
      {"UTF-8 marked charset=unicode with a mark", 1252, "\xEF\xBB\xBF<meta charset=unicode>\xC3\xB3",
       u8"<meta charset=unicode>ó"},
      {"charset=unicode without a mark, UTF-8 bytes", 1252, "<meta charset=unicode>\xC3\xB3",
       u8"<meta charset=unicode>ó"},
      {"charset=unicode without a mark, code page bytes", 1251, "<meta charset=unicode>\xCF",
       u8"<meta charset=unicode>П"},
  };
  for (const Case& c : cases) EXPECT_EQ(educa::hhctrl::PageToUtf8(c.page, c.codePage), U8(c.text)) << c.name;
}

}  // namespace
