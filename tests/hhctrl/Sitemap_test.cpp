// SPDX-License-Identifier: GPL-3.0-or-later
// Contents and index files as help compilers and hand editors write them.
#include "hhctrl/Sitemap.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// An entry as one line: "depth|name|title>local|title>local".
std::string Describe(const educa::hhctrl::SitemapEntry& entry) {
  // Writes the depth and name, then one "|title>local" for each topic. An entry with no topics
  // yields just "depth|name", as with "0|Datos".
  std::ostringstream out;
  out << entry.depth << '|' << entry.name;
  for (const auto& topic : entry.topics) out << '|' << topic.title << '>' << topic.local;
  return out.str();
}

// Defaults to 1252, the page used when a help file names no language.
std::vector<std::string> Parse(const std::string& text, unsigned codePage = 1252) {
  std::vector<std::string> lines;
  for (const auto& entry : educa::hhctrl::ParseSitemap(text, codePage)) lines.push_back(Describe(entry));
  return lines;
}

std::string U8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

// A single sitemap object inside one list, so its entry comes out at depth 0.
std::string Object(const std::string& params) {
  return "<UL><LI><OBJECT type=\"text/sitemap\">" + params + "</OBJECT></UL>";
}

// Values are pasted between double quotes without escaping, so they must not contain a quote.
std::string Param(const std::string& name, const std::string& value) {
  return "<param name=\"" + name + "\" value=\"" + value + "\">";
}

// Depth is the count of lists enclosing the entry, less one. The site properties object adds
// nothing. An entry with no Local ("Datos") gets no topics, and each topic takes the entry's Name
// as its title.
TEST(ParseSitemap, NestedContentsWithFolders) {
  const std::string hhc = R"(<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML//EN">
<HTML><BODY>
<OBJECT type="text/site properties"><param name="ImageType" value="Folder"></OBJECT>
<UL>
  <LI> <OBJECT type="text/sitemap">
    <param name="Name" value="TransVeloraEDUCA">
    <param name="Local" value="inicio.htm">
    </OBJECT>
  <UL>
    <LI> <OBJECT type="text/sitemap">
      <param name="Name" value="Uso independiente">
      <param name="Local" value="independiente.htm">
      </OBJECT>
  </UL>
  <LI> <OBJECT type="text/sitemap">
    <param name="Name" value="Datos">
    </OBJECT>
  <UL>
    <LI> <OBJECT type="text/sitemap"><param name="Name" value="Tablas"><param name="Local" value="tablas.htm"></OBJECT>
    <UL><LI><OBJECT type="text/sitemap"><param name="Name" value="Aulas"><param name="Local" value="tablas.htm#aulas"></OBJECT></UL>
  </UL>
  <LI> <OBJECT type="text/sitemap"><param name="Name" value="Mensajes"><param name="Local" value="mensajes.htm"></OBJECT>
</UL>
</BODY></HTML>)";
  const std::vector<std::string> expected = {
      "0|TransVeloraEDUCA|TransVeloraEDUCA>inicio.htm",
      "1|Uso independiente|Uso independiente>independiente.htm",
      "0|Datos",
      "1|Tablas|Tablas>tablas.htm",
      "2|Aulas|Aulas>tablas.htm#aulas",
      "0|Mensajes|Mensajes>mensajes.htm",
  };
  EXPECT_EQ(Parse(hhc), expected);
}

// In an index, the first Name names the entry and each later Name titles the next Local. A Local
// with no Name of its own is titled with the entry's name, as both Tablas topics are.
TEST(ParseSitemap, IndexEntriesWithSeveralTopics) {
  const std::string hhk = R"(<UL>
<LI><OBJECT type="text/sitemap">
  <param name="Name" value="Errores">
  <param name="Name" value="Mensajes">
  <param name="Local" value="mensajes.htm">
  <param name="Name" value="La orden educa-export">
  <param name="Local" value="educa-export.htm">
</OBJECT>
<LI><OBJECT type="text/sitemap">
  <param name="Name" value="Tablas">
  <param name="Local" value="tablas.htm">
  <param name="Local" value="documento.htm">
</OBJECT>
<UL><LI><OBJECT type="text/sitemap"><param name="Name" value="AULA.DBF"><param name="Local" value="tablas.htm"></OBJECT></UL>
</UL>)";
  const std::vector<std::string> expected = {
      "0|Errores|Mensajes>mensajes.htm|La orden educa-export>educa-export.htm",
      "0|Tablas|Tablas>tablas.htm|Tablas>documento.htm",
      "1|AULA.DBF|AULA.DBF>tablas.htm",
  };
  EXPECT_EQ(Parse(hhk), expected);
}

// Among the cases: depth never drops below zero, however many lists close. An object still open at
// the end of the text is kept at its depth. Commented-out objects and params outside sitemap
// objects give nothing. An empty object yields no entry, and an empty Local adds no topic. A Name
// with no value still lets its Local become a topic with an empty title.
TEST(ParseSitemap, TolerantMarkup) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"lower-case tags, single quotes",
       "<ul><li><object type='text/sitemap'><param name='name' value='a'><param name='local' "
       "value='a.htm'></object></ul>",
       {"0|a|a>a.htm"}},
      {"unquoted values, odd spacing",
       "<UL><LI><OBJECT TYPE=text/sitemap><PARAM NAME=Name VALUE=Aulas ><PARAM\nNAME = Local\tVALUE = "
       "tablas.htm></OBJECT></UL>",
       {"0|Aulas|Aulas>tablas.htm"}},
      {"value before name, self-closing param",
       R"(<UL><OBJECT type="text/sitemap"><param value="x.htm" name="Local"/><param value="X" name="Name" /></OBJECT></UL>)",
       {"0|X|X>x.htm"}},
      {"entities and Windows-1252 bytes",
       "<UL><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"C&oacute;digos &amp; se\xF1"
       "ales&hellip; &#8364;\"></OBJECT></UL>",
       {"0|C\xC3\xB3"
        "digos & se\xC3\xB1"
        "ales\xE2\x80\xA6 \xE2\x82\xAC"}},
      {"UTF-8 kept as it is",
       "<UL><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Educaci\xC3\xB3n\"></OBJECT></UL>",
       {"0|Educaci\xC3\xB3n"}},
      {"object left open: the next one closes it",
       R"(<UL><OBJECT type="text/sitemap"><param name="Name" value="a"><OBJECT type="text/sitemap"><param name="Name" value="b"></OBJECT></UL>)",
       {"0|a", "0|b"}},
      {"object open at the end of the file",
       R"(<UL><UL><OBJECT type="text/sitemap"><param name="Name" value="a"><param name="Local" value="a.htm">)",
       {"1|a|a>a.htm"}},
      {"more closing lists than opening ones",
       R"(</UL></UL><OBJECT type="text/sitemap"><param name="Name" value="a"></OBJECT>)",
       {"0|a"}},
      {"no lists at all", R"(<OBJECT type="text/sitemap"><param name="Name" value="a"></OBJECT>)", {"0|a"}},
      {"commented out",
       R"(<UL><!-- <OBJECT type="text/sitemap"><param name="Name" value="oculto"></OBJECT> --><OBJECT type="text/sitemap"><param name="Name" value="visible"></OBJECT></UL>)",
       {"0|visible"}},
      {"params outside a sitemap object are ignored",
       R"(<UL><OBJECT type="text/site properties"><param name="Name" value="no"></OBJECT><param name="Name" value="tampoco"></UL>)",
       {}},
      {"empty object and empty Local",
       R"(<UL><OBJECT type="text/sitemap"></OBJECT><OBJECT type="text/sitemap"><param name="Name" value="a"><param name="Local" value=""></OBJECT></UL>)",
       {"0|a"}},
      {"param without value",
       R"(<UL><OBJECT type="text/sitemap"><param name="Name"><param name="Local" value="a.htm"></OBJECT></UL>)",
       {"0||>a.htm"}},
      {"unterminated quote: the value runs to the end",
       "<UL><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"abierto",
       {"0|abierto"}},
      {"lone angle bracket", "<", {}},
      {"whitespace trimmed from values",
       R"(<UL><OBJECT type=" text/sitemap "><param name=" Name " value="  Mensajes  "></OBJECT></UL>)",
       {"0|Mensajes"}},
  };
  // The case name labels any failure, so one broken case does not hide the others.
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.entries) << c.name;
}

// When the text is not UTF-8, a character reference that the cases place below 256 is read as a
// byte of the file's code page. That is why &sup3; differs between 1250 and 1252. Valid UTF-8
// text, or a UTF-8 mark, overrides the code page, and references then keep their Unicode meaning.
TEST(ParseSitemap, TextsInTheFilesCodePage) {
  struct Case {
    const char* name;
    unsigned codePage;
    std::string text;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"Polish: references to Latin-1 stand for bytes of 1250, page names too",
       1250,
       Object(Param("Name",
                    "Zarz&sup1;dzanie \x8C"
                    "ciekami") +
              Param("Local",
                    "\xB3\xF3"
                    "d&#159;.htm")),
       {U8(u8"0|Zarządzanie Ściekami|Zarządzanie Ściekami>łódź.htm")}},
      {"the same bytes in a Spanish file", 1252, Object(Param("Name", "&sup3;\xF3")), {U8(u8"0|³ó")}},
      {"Russian in 1251", 1251, Object(Param("Name", "\xCF\xF0\xE8\xE2\xE5\xF2")), {U8(u8"0|Привет")}},
      {"Chinese in 936", 936, Object(Param("Name", "\xB0\xEF\xD6\xFA")), {U8(u8"0|帮助")}},
      {"a UTF-8 file in a Russian help file stays UTF-8",
       1251,
       Object(Param("Name", U8(u8"Привет &sup3;"))),
       {U8(u8"0|Привет ³")}},
      {"a UTF-8 mark", 1250, "\xEF\xBB\xBF" + Object(Param("Name", "&sup3;")), {U8(u8"0|³")}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text, c.codePage), c.entries) << c.name;
  // A UTF-16 file with its mark.
  std::string utf16 = "\xFF\xFE";
  // Builds UTF-16LE after the FF FE mark: each ASCII byte is followed by a zero byte. The 1251
  // code page passed in is expected to play no part.
  for (const char c : Object(Param("Name", "a"))) utf16 += std::string{c, '\0'};
  EXPECT_EQ(Parse(utf16, 1251), std::vector<std::string>{"0|a"});
}

// A non-empty Keyword names the entry whether it comes before or after Name, and Name then only
// titles the topic. A second Keyword is ignored. An empty one leaves the Name as the entry's name.
TEST(ParseSitemap, IndexEntriesNamedByKeyword) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"Keyword alone", Object(Param("Keyword", "Aulas") + Param("Local", "tablas.htm")), {"0|Aulas|Aulas>tablas.htm"}},
      {"Keyword, then Name titling the topic",
       Object(Param("Keyword", "Aulas") + Param("Name", "Las tablas") + Param("Local", "tablas.htm")),
       {"0|Aulas|Las tablas>tablas.htm"}},
      {"Name, then Keyword: the keyword names the entry",
       Object(Param("Name", "Las tablas") + Param("Keyword", "Aulas") + Param("Local", "tablas.htm")),
       {"0|Aulas|Las tablas>tablas.htm"}},
      {"a second Keyword is not a second name",
       Object(Param("Keyword", "Aulas") + Param("Keyword", "Otra") + Param("Local", "tablas.htm")),
       {"0|Aulas|Aulas>tablas.htm"}},
      {"an empty Keyword leaves the Name",
       Object(Param("Keyword", "") + Param("Name", "Aulas") + Param("Local", "tablas.htm")),
       {"0|Aulas|Aulas>tablas.htm"}},
  };
  // Each failure is reported with its case name.
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.entries) << c.name;
}

}  // namespace
