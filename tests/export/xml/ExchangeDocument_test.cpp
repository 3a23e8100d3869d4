// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange document's tree and bytes, each document read back by pugixml.
#include "export/ExchangeDocument.h"

#include "export/XmlEscape.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

using exchange::ExchangeDocument;
using Node = ExchangeDocument::Node;
using Attributes = std::vector<std::pair<std::string, std::string>>;

std::string Written(const ExchangeDocument& document) {
  std::string bytes;
  document.WriteTo(bytes);
  return bytes;
}

// Parses with pugixml's default options, which normalise attribute values as XML asks.
::testing::AssertionResult Parses(const std::string& bytes, pugi::xml_document& parsed) {
  const pugi::xml_parse_result result = parsed.load_buffer(bytes.data(), bytes.size());
  if (result) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << result.description() << " at byte " << result.offset;
}

Attributes AttributesOf(pugi::xml_node element) {
  Attributes attributes;
  for (const pugi::xml_attribute attribute : element.attributes())
    attributes.emplace_back(attribute.name(), attribute.value());
  return attributes;
}

TEST(ExchangeDocumentBytes, WholeDocumentByteForByte) {
  ExchangeDocument document;
  document.AppendChild(ExchangeDocument::kDocument, document.CreateProcessingInstruction("xml"));
  const Node root = document.CreateElement("SERVICIO");
  document.SetAttribute(root, "autor", "PLENHORA");  // set before the root is in the tree
  document.SetAttribute(root, "fecha", "07/03/2026 9:05:00");
  document.AppendChild(ExchangeDocument::kDocument, root);
  document.SetAttribute(root, "modulo", "HORARIOS");  // and after
  const Node asigt = document.CreateElement("ASIGT");
  document.AppendChild(root, asigt);
  for (std::int32_t id = 1; id <= 2; ++id) {
    const Node row = document.CreateElement("ASIGF");
    document.AppendChild(asigt, row);
    document.SetAttribute(row, "ID", id);
    document.SetAttribute(row, "ASIG", id == 1 ? "MAT1" : "Educación \"Física\" & <más>");
    document.SetAttribute(row, "AULA1", "");
  }
  document.AppendChild(root, document.CreateElement("NOMASIGT"));
  const Node deeper = document.CreateElement("PROFT");
  document.AppendChild(root, deeper);
  const Node row = document.CreateElement("PROFF");
  document.AppendChild(deeper, row);
  const Node leaf = document.CreateElement("HORA");
  document.SetAttribute(leaf, "N", -7);
  document.AppendChild(row, leaf);

  std::string bytes = "what was there before";
  document.WriteTo(bytes);
  EXPECT_EQ(bytes,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<SERVICIO autor=\"PLENHORA\" fecha=\"07/03/2026 9:05:00\" modulo=\"HORARIOS\">\n"
            "\t<ASIGT>\n"
            "\t\t<ASIGF ID=\"1\" ASIG=\"MAT1\" AULA1=\"\"/>\n"
            "\t\t<ASIGF ID=\"2\" ASIG=\"Educación &quot;Física&quot; &amp; &lt;más&gt;\" AULA1=\"\"/>\n"
            "\t</ASIGT>\n"
            "\t<NOMASIGT/>\n"
            "\t<PROFT>\n"
            "\t\t<PROFF>\n"
            "\t\t\t<HORA N=\"-7\"/>\n"
            "\t\t</PROFF>\n"
            "\t</PROFT>\n"
            "</SERVICIO>\n");
  pugi::xml_document parsed;
  ASSERT_TRUE(Parses(bytes, parsed));
  EXPECT_EQ(AttributesOf(parsed.child("SERVICIO").child("ASIGT").last_child()),
            (Attributes{{"ID", "2"}, {"ASIG", "Educación \"Física\" & <más>"}, {"AULA1", ""}}));
}

TEST(ExchangeDocumentBytes, RootAloneWithoutDeclaration) {
  ExchangeDocument document;
  document.AppendChild(ExchangeDocument::kDocument, document.CreateElement("SERVICIO"));
  EXPECT_EQ(Written(document), "<SERVICIO/>\n");
}

TEST(ExchangeDocumentBytes, WholeNumbersInDecimal) {
  const std::pair<std::int32_t, const char*> cases[] = {{0, "0"},
                                                        {7, "7"},
                                                        {10, "10"},
                                                        {-1, "-1"},
                                                        {-100, "-100"},
                                                        {2147483647, "2147483647"},
                                                        {-2147483647 - 1, "-2147483648"}};
  for (const auto& [value, text] : cases) {
    ExchangeDocument document;
    const Node root = document.CreateElement("R");
    document.AppendChild(ExchangeDocument::kDocument, root);
    document.SetAttribute(root, "N", value);
    EXPECT_EQ(Written(document), std::string("<R N=\"") + text + "\"/>\n");
  }
}

// Setting attributes, on an element in each of the places its bytes can be: the last row of a
// section (bytes grow in place), a row with later siblings that already have attributes (bytes
// move to the end of the store) and an element not yet in the tree (bytes move when appended).
struct SetCase {
  const char* label;
  Attributes sets;      // in the order set
  Attributes expected;  // as read back
};

const SetCase kSetCases[] = {
    {"new names keep the order set", {{"B", "1"}, {"A", "2"}, {"C", "3"}}, {{"B", "1"}, {"A", "2"}, {"C", "3"}}},
    {"set again: replaced in place, longer and shorter",
     {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"B", "two and more"}, {"A", ""}, {"C", "x"}, {"B", "2"}},
     {{"A", ""}, {"B", "2"}, {"C", "x"}}},
    {"names that contain each other",
     {{"ABID", "1"}, {"ID", "2"}, {"I", "3"}, {"IDX", "4"}, {"ID", "5"}, {"I", "6"}},
     {{"ABID", "1"}, {"ID", "5"}, {"I", "6"}, {"IDX", "4"}}},
    {"a value that looks like an attribute",
     {{"NOMBRE", " ID=\"7\" X=\""}, {"ID", "1"}, {"NOMBRE", "ID=\"8\""}, {"ID", "2"}},
     {{"NOMBRE", "ID=\"8\""}, {"ID", "2"}}},
    {"many names, each set twice",
     {{"A0", "a"},
      {"A1", "b"},
      {"A2", "c"},
      {"A3", "d"},
      {"A4", "e"},
      {"A5", "f"},
      {"A6", "g"},
      {"A7", "h"},
      {"A7", "H"},
      {"A6", "G"},
      {"A5", "F"},
      {"A4", "E"},
      {"A3", "D"},
      {"A2", "C"},
      {"A1", "B"},
      {"A0", "A"}},
     {{"A0", "A"}, {"A1", "B"}, {"A2", "C"}, {"A3", "D"}, {"A4", "E"}, {"A5", "F"}, {"A6", "G"}, {"A7", "H"}}},
};

enum class Place { LastRow, EarlierRow, NotYetAppended };

void PrintTo(const SetCase& setCase, std::ostream* out) { *out << setCase.label; }

class ExchangeSetAttribute : public testing::TestWithParam<std::tuple<SetCase, Place>> {};

TEST_P(ExchangeSetAttribute, KeepsOrderAndReplacesInPlace) {
  const auto& [setCase, place] = GetParam();
  ExchangeDocument document;
  const Node root = document.CreateElement("SERVICIO");
  document.AppendChild(ExchangeDocument::kDocument, root);
  const Node section = document.CreateElement("ASIGT");
  document.AppendChild(root, section);
  const auto row = [&](const char* value) {
    const Node element = document.CreateElement("ASIGF");
    document.AppendChild(section, element);
    document.SetAttribute(element, "V", value);
    return element;
  };
  row("before");
  const Node element = document.CreateElement("ASIGF");
  if (place != Place::NotYetAppended) document.AppendChild(section, element);
  if (place == Place::EarlierRow) document.SetAttribute(element, "FIRST", "f");
  row("after");
  for (const auto& [name, value] : setCase.sets) {
    document.SetAttribute(element, name, value);
    if (place == Place::EarlierRow) row("between");  // its bytes never end the store
  }
  if (place == Place::NotYetAppended) document.AppendChild(section, element);

  pugi::xml_document parsed;
  ASSERT_TRUE(Parses(Written(document), parsed));
  Attributes expected = setCase.expected;
  if (place == Place::EarlierRow) expected.insert(expected.begin(), {"FIRST", "f"});
  std::vector<Attributes> rows;
  for (const pugi::xml_node child : parsed.child("SERVICIO").child("ASIGT").children())
    rows.push_back(AttributesOf(child));
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows.front(), (Attributes{{"V", "before"}}));
  const std::size_t at = place == Place::NotYetAppended ? rows.size() - 1 : 1;
  EXPECT_EQ(rows[at], expected);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (i != at) {
      EXPECT_EQ(rows[i].size(), 1u) << "row " << i;
    }
  }
}

std::string SetCaseName(const testing::TestParamInfo<ExchangeSetAttribute::ParamType>& param) {
  const char* const places[] = {"LastRow", "EarlierRow", "NotYetAppended"};
  return "Case" + std::to_string(param.index / 3) + "_" + places[static_cast<int>(std::get<1>(param.param))];
}

INSTANTIATE_TEST_SUITE_P(Cases, ExchangeSetAttribute,
                         testing::Combine(testing::ValuesIn(kSetCases),
                                          testing::Values(Place::LastRow, Place::EarlierRow, Place::NotYetAppended)),
                         SetCaseName);

TEST(ExchangeSetAttribute, WholeNumberReplacesText) {
  ExchangeDocument document;
  const Node root = document.CreateElement("R");
  document.AppendChild(ExchangeDocument::kDocument, root);
  document.SetAttribute(root, "ID", "uno");
  document.SetAttribute(root, "X", "x");
  document.SetAttribute(root, "ID", 1);
  EXPECT_EQ(Written(document), "<R ID=\"1\" X=\"x\"/>\n");
}

// Rows appended through AppendRows, their bytes formed by hand, against the same rows built by
// CreateElement, AppendChild and SetAttribute: the same bytes, before and after the tree
// operations that may follow. Each section starts with a row the tree operations put there.
struct RowsCase {
  const char* label;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;  // the values of each row, one per name
  std::function<void(ExchangeDocument&, Node section, const std::vector<Node>& rows)> after;
};
void PrintTo(const RowsCase& rowsCase, std::ostream* out) { *out << rowsCase.label; }

Node SectionWithARow(ExchangeDocument& document) {
  const Node root = document.CreateElement("SERVICIO");
  document.AppendChild(ExchangeDocument::kDocument, root);
  const Node section = document.CreateElement("ASIGT");
  document.AppendChild(root, section);
  const Node first = document.CreateElement("ASIGF");
  document.AppendChild(section, first);
  document.SetAttribute(first, "V", "antes");
  return section;
}

std::string BuiltByTheTree(const RowsCase& rowsCase) {
  ExchangeDocument document;
  const Node section = SectionWithARow(document);
  std::vector<Node> rows;
  for (const auto& values : rowsCase.rows) {
    rows.push_back(document.CreateElement("ASIGF"));
    document.AppendChild(section, rows.back());
    for (std::size_t i = 0; i < values.size(); ++i) document.SetAttribute(rows.back(), rowsCase.names[i], values[i]);
  }
  if (rowsCase.after) rowsCase.after(document, section, rows);
  return Written(document);
}

// `most`: the room asked for at the start of each row, the rest asked for value by value.
std::string BuiltAsRows(const RowsCase& rowsCase, std::size_t most) {
  ExchangeDocument document;
  const Node section = SectionWithARow(document);
  const std::vector<std::string_view> names(rowsCase.names.begin(), rowsCase.names.end());
  auto appender = document.AppendRows(section, "ASIGF", names);
  std::vector<Node> rows;
  for (const auto& values : rowsCase.rows) {
    char* at = appender.Begin(most);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::string& name = rowsCase.names[i];
      at = appender.Room(at, name.size() + 4 + exchange::kMostEscapedBytesPerByte * values[i].size());
      *at++ = ' ';
      at = std::copy(name.begin(), name.end(), at);
      *at++ = '=';
      *at++ = '"';
      at = exchange::EscapeAttributeValueTo(at, values[i]);
      *at++ = '"';
    }
    rows.push_back(appender.End(at));
  }
  if (rowsCase.after) rowsCase.after(document, section, rows);
  return Written(document);
}

std::vector<std::vector<std::string>> ManyRows(std::size_t count, std::size_t names, std::size_t longest) {
  std::mt19937 random(20261212);
  static const std::string pieces[] = {"a", "Ñ", "<", "&", "\"", " ", "\t", "1", "\x01"};
  std::vector<std::vector<std::string>> rows(count);
  for (auto& row : rows) {
    for (std::size_t i = 0; i < names; ++i) {
      std::string value;
      for (std::size_t length = random() % (longest + 1); value.size() < length;)
        value += pieces[random() % std::size(pieces)];
      row.push_back(value);
    }
  }
  return rows;
}

const RowsCase kRowsCases[] = {
    {"a few rows",
     {"ID", "ASIG", "NOMBRE"},
     {{"1", "MAT1", "Matemáticas"}, {"2", "A&B", "\"<2>\" y 'química'\x01"}, {"3", "", ""}},
     nullptr},
    {"rows without attributes", {}, {{}, {}, {}}, nullptr},
    {"thousands of rows over many chunks", {"A", "B", "C", "D"}, ManyRows(5000, 4, 40), nullptr},
    {"values larger than a chunk",
     {"A", "B"},
     {{"x", std::string(3u << 20, '"')}, {std::string(1u << 20, 'y'), "z"}, {"", std::string(2u << 20, 'w')}},
     nullptr},
    {"values set again and added afterwards",
     {"ID", "ASIG"},
     ManyRows(300, 2, 12),
     [](ExchangeDocument& document, Node, const std::vector<Node>& rows) {
       document.SetAttribute(rows[150], "ASIG", "otra");  // replaced in the middle of the store
       document.SetAttribute(rows.back(), "NUEVO", "x");  // added where the row's bytes end the store
       document.SetAttribute(rows.front(), "NUEVO", 7);   // added to a row followed by others
       document.SetAttribute(rows.back(), "ID", 300);
     }},
    {"children and more rows afterwards",
     {"ID"},
     ManyRows(50, 1, 5),
     [](ExchangeDocument& document, Node section, const std::vector<Node>& rows) {
       const Node hour = document.CreateElement("HORA");
       document.SetAttribute(hour, "N", 1);
       document.AppendChild(rows[10], hour);
       const Node later = document.CreateElement("ASIGF");
       document.AppendChild(section, later);
       document.SetAttribute(later, "ID", "después");
     }},
};

class ExchangeAppendRows : public testing::TestWithParam<RowsCase> {};

TEST_P(ExchangeAppendRows, WritesWhatTheTreeOperationsWrite) {
  const std::string expected = BuiltByTheTree(GetParam());
  for (const std::size_t most : {std::size_t{0}, std::size_t{64}, std::size_t{1} << 16}) {
    const std::string written = BuiltAsRows(GetParam(), most);
    EXPECT_TRUE(written == expected) << "room asked for at the start of a row: " << most << "\n"
                                     << written.substr(0, 2000) << "\nin place of\n"
                                     << expected.substr(0, 2000);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExchangeAppendRows, testing::ValuesIn(kRowsCases),
                         [](const testing::TestParamInfo<RowsCase>& param) {
                           return "Case" + std::to_string(param.index);
                         });

TEST(ExchangeSelectSingleNode, FindsTheFirstElementOnThePath) {
  ExchangeDocument document;
  document.AppendChild(ExchangeDocument::kDocument, document.CreateProcessingInstruction("xml"));
  const Node root = document.CreateElement("SERVICIO");
  document.AppendChild(ExchangeDocument::kDocument, root);
  const Node first = document.CreateElement("ASIGT");
  const Node second = document.CreateElement("ASIGT");
  const Node other = document.CreateElement("GRUPT");
  document.AppendChild(root, other);
  document.AppendChild(root, first);
  document.AppendChild(root, second);
  const Node row = document.CreateElement("ASIGF");
  document.AppendChild(second, row);
  const Node detached = document.CreateElement("PROFT");
  (void)detached;

  const std::pair<const char*, std::optional<Node>> cases[] = {
      {"/", ExchangeDocument::kDocument},
      {"/SERVICIO", root},
      {"/SERVICIO/ASIGT", first},
      {"/SERVICIO/GRUPT", other},
      {"/SERVICIO/ASIGT/ASIGF", std::nullopt},  // only under the first ASIGT is looked at
      {"/SERVICIO/PROFT", std::nullopt},        // created, never appended
      {"/SERVICIO/NADA", std::nullopt},
      {"/ASIGT", std::nullopt},
      {"/xml", std::nullopt},  // the declaration is no element
      {"SERVICIO", std::nullopt},
      {"", std::nullopt},
      {"/SERVICIO/", std::nullopt},
      {"//SERVICIO", std::nullopt},
      {"/SERVICIO//ASIGT", std::nullopt},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(document.SelectSingleNode(path), expected) << path;
}

TEST(ExchangeDocumentMisuse, ThrowsLogicError) {
  struct Tree {
    ExchangeDocument document;
    Node declaration = document.CreateProcessingInstruction("xml");
    Node root = document.CreateElement("SERVICIO");
    Node section = document.CreateElement("ASIGT");
    Node loose = document.CreateElement("ASIGF");
    Tree() {
      document.AppendChild(ExchangeDocument::kDocument, declaration);
      document.AppendChild(ExchangeDocument::kDocument, root);
      document.AppendChild(root, section);
    }
  };
  const std::pair<const char*, std::function<void(Tree&)>> cases[] = {
      {"a second root element", [](Tree& t) { t.document.AppendChild(ExchangeDocument::kDocument, t.loose); }},
      {"a node appended twice", [](Tree& t) { t.document.AppendChild(t.root, t.section); }},
      {"the document as a child", [](Tree& t) { t.document.AppendChild(t.root, ExchangeDocument::kDocument); }},
      {"an element inside itself",
       [](Tree& t) {
         const Node inner = t.document.CreateElement("X");
         t.document.AppendChild(t.loose, inner);
         t.document.AppendChild(inner, t.loose);
       }},
      {"a declaration after the root",
       [](Tree& t) {
         t.document.AppendChild(ExchangeDocument::kDocument, t.document.CreateProcessingInstruction("xml"));
       }},
      {"a declaration inside an element",
       [](Tree& t) { t.document.AppendChild(t.section, t.document.CreateProcessingInstruction("xml")); }},
      {"a child of the declaration", [](Tree& t) { t.document.AppendChild(t.declaration, t.loose); }},
      {"another processing instruction", [](Tree& t) { t.document.CreateProcessingInstruction("xml-stylesheet"); }},
      {"a node that does not exist", [](Tree& t) { t.document.AppendChild(t.root, 999); }},
      {"an attribute on the declaration", [](Tree& t) { t.document.SetAttribute(t.declaration, "A", "1"); }},
      {"an attribute on the document", [](Tree& t) { t.document.SetAttribute(ExchangeDocument::kDocument, "A", 1); }},
      {"an attribute on a node that does not exist", [](Tree& t) { t.document.SetAttribute(999, "A", "1"); }},
      {"rows under the declaration", [](Tree& t) { t.document.AppendRows(t.declaration, "ASIGF", {}); }},
      {"rows under the document", [](Tree& t) { t.document.AppendRows(ExchangeDocument::kDocument, "ASIGF", {}); }},
      {"rows with a name twice",
       [](Tree& t) {
         const std::string_view names[] = {"A", "B", "A"};
         t.document.AppendRows(t.section, "ASIGF", names);
       }},
      {"writing without a root element",
       [](Tree&) {
         ExchangeDocument empty;
         empty.AppendChild(ExchangeDocument::kDocument, empty.CreateProcessingInstruction("xml"));
         std::string bytes;
         empty.WriteTo(bytes);
       }},
      {"saving without a root element", [](Tree&) { ExchangeDocument().Save(testing::TempDir() + "never.xml"); }},
  };
  for (const auto& [label, misuse] : cases) {
    Tree tree;
    EXPECT_THROW(misuse(tree), std::logic_error) << label;
    // The tree is as it was.
    EXPECT_EQ(Written(tree.document),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SERVICIO>\n\t<ASIGT/>\n</SERVICIO>\n")
        << label;
  }
}

// Every code point as a value: what XML carries comes back, the rest as U+FFFD (a surrogate,
// encoded in three bytes, as three).
TEST(ExchangeDocumentValues, EveryCodePointComesBackOrAsReplacement) {
  const auto utf8 = [](char32_t c) {
    std::string s;
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
  };
  const std::string replacement = "\xEF\xBF\xBD";
  const auto allowed = [](char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           c >= 0x10000;
  };

  ExchangeDocument document;
  const Node root = document.CreateElement("R");
  document.AppendChild(ExchangeDocument::kDocument, root);
  std::vector<std::string> expected;
  constexpr char32_t kPerRow = 509;  // not a divisor of any range's edge
  for (char32_t first = 0; first <= 0x10FFFF; first += kPerRow) {
    std::string value;
    std::string back;
    for (char32_t c = first; c < first + kPerRow && c <= 0x10FFFF; ++c) {
      value += utf8(c);
      if (allowed(c))
        back += utf8(c);
      else if (c >= 0xD800 && c <= 0xDFFF)
        back += replacement + replacement + replacement;
      else
        back += replacement;
    }
    const Node row = document.CreateElement("F");
    document.AppendChild(root, row);
    document.SetAttribute(row, "V", value);
    expected.push_back(std::move(back));
  }

  pugi::xml_document parsed;
  ASSERT_TRUE(Parses(Written(document), parsed));
  std::size_t i = 0;
  for (const pugi::xml_node row : parsed.child("R").children()) {
    ASSERT_LT(i, expected.size());
    EXPECT_EQ(row.attribute("V").value(), expected[i]) << "from U+" << std::hex << i * kPerRow;
    ++i;
  }
  EXPECT_EQ(i, expected.size());
}

TEST(ExchangeDocumentValues, MegabyteValuesComeBackWhole) {
  std::string mixed;
  for (std::size_t i = 0; mixed.size() < (1u << 20); ++i) mixed += i % 7 == 0 ? "<&\"\t>\n\r" : "Educación Física ";
  const std::string quotes(1u << 20, '"');  // six times as long once escaped

  ExchangeDocument document;
  const Node root = document.CreateElement("SERVICIO");
  document.AppendChild(ExchangeDocument::kDocument, root);
  const Node section = document.CreateElement("ASIGT");
  document.AppendChild(root, section);
  for (int i = 0; i < 3; ++i) {
    const Node row = document.CreateElement("ASIGF");
    document.AppendChild(section, row);
    document.SetAttribute(row, "A", "small");
    document.SetAttribute(row, "B", i == 1 ? quotes : mixed);
    document.SetAttribute(row, "C", i);
  }

  pugi::xml_document parsed;
  ASSERT_TRUE(Parses(Written(document), parsed));
  int i = 0;
  for (const pugi::xml_node row : parsed.child("SERVICIO").child("ASIGT").children()) {
    EXPECT_EQ(row.attribute("A").value(), std::string("small"));
    EXPECT_TRUE(row.attribute("B").value() == (i == 1 ? quotes : mixed)) << "row " << i;
    EXPECT_EQ(row.attribute("C").as_int(-1), i);
    ++i;
  }
  EXPECT_EQ(i, 3);
}

// Rows of several sections built in turn, some attributes set before the row is appended, then
// attributes set again on rows chosen at random: every store grows over many chunks, bytes move
// and stores are compacted. The document read back matches a plain model of it.
TEST(ExchangeDocumentValues, ManyRowsBuiltInAnyOrderComeBackExactly) {
  std::mt19937 random(20260307);
  const char* const sections[] = {"ASIGT", "PROFT", "GRUPT"};
  const char* const names[] = {"ID",    "ABREV", "NOMBRE",   "DEPART", "EMAIL", "AULA",
                               "AULA1", "AULA2", "EDIFICIO", "GRUP",   "NALUM", "TIPO"};
  const auto value = [&random](std::size_t length) {
    static const std::string pieces[] = {"a", "Ñ", "é", "<", "&", "\"", " ", "\t", "\xC2\x85", "1", "Z", "\x01"};
    std::string text;
    while (text.size() < length) text += pieces[random() % std::size(pieces)];
    return text;
  };
  const auto readBack = [](std::string text) {  // what the parser gives for a value
    for (std::size_t at = 0; (at = text.find('\x01', at)) != std::string::npos;) text.replace(at, 1, "\xEF\xBF\xBD");
    return text;
  };

  ExchangeDocument document;
  const Node root = document.CreateElement("SERVICIO");
  document.AppendChild(ExchangeDocument::kDocument, root);
  std::vector<Node> sectionNodes;
  std::vector<std::vector<std::pair<Node, Attributes>>> model(std::size(sections));
  for (const char* name : sections) {
    sectionNodes.push_back(document.CreateElement(name));
    document.AppendChild(root, sectionNodes.back());
  }
  const auto set = [&](Attributes& attributes, Node row, const std::string& name, const std::string& text) {
    document.SetAttribute(row, name, text);
    for (auto& [have, stored] : attributes) {
      if (have == name) {
        stored = readBack(text);
        return;
      }
    }
    attributes.emplace_back(name, readBack(text));
  };

  for (int i = 0; i < 30000; ++i) {
    const std::size_t s = random() % std::size(sections);
    const Node row = document.CreateElement(s == 0 ? "ASIGF" : s == 1 ? "PROFF" : "GRUPF");
    Attributes attributes;
    const bool early = i % 5 == 0;
    if (!early) document.AppendChild(sectionNodes[s], row);
    for (const char* name : names) set(attributes, row, name, value(random() % 24));
    if (early) document.AppendChild(sectionNodes[s], row);
    model[s].emplace_back(row, std::move(attributes));
  }
  // Rows that get all their attributes, in turns, before any is appended.
  std::vector<std::pair<Node, Attributes>> pending(300);
  for (auto& [row, attributes] : pending) row = document.CreateElement("ASIGF");
  for (int round = 0; round < 3; ++round) {
    for (const char* name : names) {
      for (auto& [row, attributes] : pending) set(attributes, row, name, value(random() % 64));
    }
  }
  for (auto& row : pending) {
    document.AppendChild(sectionNodes[0], row.first);
    model[0].push_back(std::move(row));
  }

  for (int i = 0; i < 40000; ++i) {
    auto& rows = model[random() % model.size()];
    auto& [row, attributes] = rows[random() % rows.size()];
    const std::string name = i % 3 == 0 ? names[random() % std::size(names)] : "EXTRA" + std::to_string(random() % 40);
    set(attributes, row, name, value(random() % 64));
  }

  pugi::xml_document parsed;
  ASSERT_TRUE(Parses(Written(document), parsed));
  std::size_t s = 0;
  for (const pugi::xml_node section : parsed.child("SERVICIO").children()) {
    ASSERT_LT(s, model.size());
    EXPECT_EQ(std::string(section.name()), sections[s]);
    std::size_t r = 0;
    for (const pugi::xml_node row : section.children()) {
      ASSERT_LT(r, model[s].size());
      ASSERT_EQ(AttributesOf(row), model[s][r].second) << sections[s] << " row " << r;
      ++r;
    }
    EXPECT_EQ(r, model[s].size());
    ++s;
  }
  EXPECT_EQ(s, model.size());
}

}  // namespace
