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

// A document written into a string.
struct Written {
  std::string bytes;
  exchange::StringOutput output{bytes};
  ExchangeDocument document{output};

  // All of the document's bytes, once it is finished.
  const std::string& Finished() {
    document.Finish();
    return bytes;
  }
};

// The declaration and the root element SERVICIO, in a new document.
Node DeclarationAndRoot(ExchangeDocument& document) {
  document.AppendChild(ExchangeDocument::kDocument, document.CreateProcessingInstruction("xml"));
  const Node root = document.CreateElement("SERVICIO");
  document.AppendChild(ExchangeDocument::kDocument, root);
  return root;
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
  Written written;
  ExchangeDocument& document = written.document;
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

  const std::string& bytes = written.Finished();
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
  Written written;
  ExchangeDocument& document = written.document;
  document.AppendChild(ExchangeDocument::kDocument, document.CreateElement("SERVICIO"));
  EXPECT_EQ(written.Finished(), "<SERVICIO/>\n");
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
    Written written;
    ExchangeDocument& document = written.document;
    const Node root = document.CreateElement("R");
    document.AppendChild(ExchangeDocument::kDocument, root);
    document.SetAttribute(root, "N", value);
    EXPECT_EQ(written.Finished(), std::string("<R N=\"") + text + "\"/>\n");
  }
}

// Attributes set on an element of the tree, before and after it joins it.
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

void PrintTo(const SetCase& setCase, std::ostream* out) { *out << setCase.label; }

class ExchangeSetAttribute : public testing::TestWithParam<std::tuple<SetCase, bool>> {};

TEST_P(ExchangeSetAttribute, KeepsOrderAndReplacesInPlace) {
  const auto& [setCase, appendedFirst] = GetParam();
  Written written;
  ExchangeDocument& document = written.document;
  const Node root = document.CreateElement("SERVICIO");
  document.AppendChild(ExchangeDocument::kDocument, root);
  const Node section = document.CreateElement("ASIGT");
  document.AppendChild(root, section);
  const auto row = [&](const char* value) {
    const Node element = document.CreateElement("ASIGF");
    document.AppendChild(section, element);
    document.SetAttribute(element, "V", value);
  };
  row("before");
  const Node element = document.CreateElement("ASIGF");
  if (appendedFirst) document.AppendChild(section, element);
  for (const auto& [name, value] : setCase.sets) document.SetAttribute(element, name, value);
  if (!appendedFirst) document.AppendChild(section, element);
  row("after");

  pugi::xml_document parsed;
  ASSERT_TRUE(Parses(written.Finished(), parsed));
  std::vector<Attributes> rows;
  for (const pugi::xml_node child : parsed.child("SERVICIO").child("ASIGT").children())
    rows.push_back(AttributesOf(child));
  EXPECT_EQ(rows, (std::vector<Attributes>{{{"V", "before"}}, setCase.expected, {{"V", "after"}}}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ExchangeSetAttribute, testing::Combine(testing::ValuesIn(kSetCases), testing::Bool()),
                         [](const testing::TestParamInfo<ExchangeSetAttribute::ParamType>& param) {
                           return "Case" + std::to_string(param.index / 2) +
                                  (std::get<1>(param.param) ? "_InTheTree" : "_BeforeItJoins");
                         });

TEST(ExchangeSetAttribute, WholeNumberReplacesText) {
  Written written;
  ExchangeDocument& document = written.document;
  const Node root = document.CreateElement("R");
  document.AppendChild(ExchangeDocument::kDocument, root);
  document.SetAttribute(root, "ID", "uno");
  document.SetAttribute(root, "X", "x");
  document.SetAttribute(root, "ID", 1);
  EXPECT_EQ(written.Finished(), "<R ID=\"1\" X=\"x\"/>\n");
}

// Rows appended through AppendRows, their bytes formed by hand, against the same rows built by
// CreateElement, AppendChild and SetAttribute: the same bytes, with the tree operations that
// come after them. Each section starts with a row the tree operations put there.
struct RowsCase {
  const char* label;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;  // the values of each row, one per name
  std::function<void(ExchangeDocument&, Node root, Node section)> after;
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
  Written written;
  ExchangeDocument& document = written.document;
  const Node section = SectionWithARow(document);
  for (const auto& values : rowsCase.rows) {
    const Node row = document.CreateElement("ASIGF");
    document.AppendChild(section, row);
    for (std::size_t i = 0; i < values.size(); ++i) document.SetAttribute(row, rowsCase.names[i], values[i]);
  }
  if (rowsCase.after) rowsCase.after(document, *document.SelectSingleNode("/SERVICIO"), section);
  return written.Finished();
}

// `most`: the room asked for at the start of each row. Values up to `inPlace` bytes are escaped
// by the caller into room asked for, longer ones through EscapedValue.
std::string BuiltAsRows(const RowsCase& rowsCase, std::size_t most, std::size_t inPlace) {
  Written written;
  ExchangeDocument& document = written.document;
  const Node section = SectionWithARow(document);
  const std::vector<std::string_view> names(rowsCase.names.begin(), rowsCase.names.end());
  auto appender = document.AppendRows(section, "ASIGF", names);
  for (const auto& values : rowsCase.rows) {
    char* at = appender.Begin(most);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::string& name = rowsCase.names[i];
      at = appender.Room(at, name.size() + 3);
      *at++ = ' ';
      at = std::copy(name.begin(), name.end(), at);
      *at++ = '=';
      *at++ = '"';
      if (values[i].size() <= inPlace) {
        at = appender.Room(at, exchange::kMostEscapedBytesPerByte * values[i].size());
        at = exchange::EscapeAttributeValueTo(at, values[i]);
      } else {
        at = appender.EscapedValue(at, values[i]);
      }
      at = appender.Room(at, 1);
      *at++ = '"';
    }
    appender.End(at);
  }
  if (rowsCase.after) rowsCase.after(document, *document.SelectSingleNode("/SERVICIO"), section);
  return written.Finished();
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

// Long values of characters of every length and of broken sequences, so that a value escaped in
// pieces is cut at every kind of place.
std::vector<std::vector<std::string>> LongMixedRows(std::size_t count, std::size_t length) {
  std::mt19937 random(20261213);
  static const std::string pieces[] = {"a",        "é",    "€", "\xF0\x9D\x84\x9E", "\"", "\xE2\x82", "\x80",
                                       "\xF0\x9D", "\xFF", "&"};
  std::vector<std::vector<std::string>> rows(count);
  for (auto& row : rows) {
    std::string value;
    while (value.size() < length + random() % 4096) value += pieces[random() % std::size(pieces)];
    row.push_back(std::move(value));
  }
  return rows;
}

const RowsCase kRowsCases[] = {
    {"a few rows",
     {"ID", "ASIG", "NOMBRE"},
     {{"1", "MAT1", "Matemáticas"}, {"2", "A&B", "\"<2>\" y 'química'\x01"}, {"3", "", ""}},
     nullptr},
    {"rows without attributes", {}, {{}, {}, {}}, nullptr},
    {"thousands of rows over many buffers", {"A", "B", "C", "D"}, ManyRows(40000, 4, 40), nullptr},
    {"values larger than the buffer",
     {"A", "B"},
     {{"x", std::string(3u << 20, '"')}, {std::string(1u << 20, 'y'), "z"}, {"", std::string(2u << 20, 'w')}},
     nullptr},
    {"long values cut among multibyte characters", {"V"}, LongMixedRows(24, 300000), nullptr},
    {"elements of the tree after the rows, in the section and after it",
     {"ID"},
     ManyRows(50, 1, 5),
     [](ExchangeDocument& document, Node root, Node section) {
       const Node later = document.CreateElement("ASIGF");
       document.AppendChild(section, later);
       document.SetAttribute(later, "ID", "después");
       const Node hour = document.CreateElement("HORA");
       document.SetAttribute(hour, "N", 1);
       document.AppendChild(later, hour);
       document.AppendChild(root, document.CreateElement("PROFT"));
     }},
};

class ExchangeAppendRows : public testing::TestWithParam<RowsCase> {};

TEST_P(ExchangeAppendRows, WritesWhatTheTreeOperationsWrite) {
  const std::string expected = BuiltByTheTree(GetParam());
  for (const std::size_t most : {std::size_t{0}, std::size_t{64}, std::size_t{1} << 16}) {
    for (const std::size_t inPlace : {std::size_t{0}, std::size_t{1} << 16}) {
      const std::string written = BuiltAsRows(GetParam(), most, inPlace);
      EXPECT_TRUE(written == expected) << "room asked for at the start of a row: " << most
                                       << ", values escaped in place up to " << inPlace << " bytes\n"
                                       << written.substr(0, 2000) << "\nin place of\n"
                                       << expected.substr(0, 2000);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExchangeAppendRows, testing::ValuesIn(kRowsCases),
                         [](const testing::TestParamInfo<RowsCase>& param) {
                           return "Case" + std::to_string(param.index);
                         });

TEST(ExchangeSelectSingleNode, FindsTheFirstElementOnThePath) {
  Written written;
  ExchangeDocument& document = written.document;
  const Node root = DeclarationAndRoot(document);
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
    Written written;
    ExchangeDocument& document = written.document;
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
      {"rows under an element not in the document",
       [](Tree& t) { t.document.AppendRows(t.loose, "HORA", {}).Begin(0); }},
      {"finishing without a root element",
       [](Tree&) {
         Written empty;
         empty.document.AppendChild(ExchangeDocument::kDocument, empty.document.CreateProcessingInstruction("xml"));
         empty.document.Finish();
       }},
  };
  for (const auto& [label, misuse] : cases) {
    Tree tree;
    EXPECT_THROW(misuse(tree), std::logic_error) << label;
    // The tree is as it was.
    EXPECT_EQ(tree.written.Finished(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SERVICIO>\n\t<ASIGT/>\n</SERVICIO>\n")
        << label;
  }
}

// Rows go out as they come: what comes before them in the document is written at the first
// row, an element's end tag when a later element's turn comes. What is written takes no change.
TEST(ExchangeDocumentWritten, InDocumentOrderAsRowsCome) {
  Written written;
  ExchangeDocument& document = written.document;
  const Node root = DeclarationAndRoot(document);
  document.SetAttribute(root, "autor", "PLENHORA");
  const Node asigt = document.CreateElement("ASIGT");
  document.AppendChild(root, asigt);
  const Node first = document.CreateElement("ASIGF");
  document.AppendChild(asigt, first);
  document.SetAttribute(first, "ID", 0);
  const std::string_view names[] = {"ID"};
  auto rows = document.AppendRows(asigt, "ASIGF", names);
  const auto row = [&rows](const char* id) {
    char* at = rows.Begin(16);
    at = std::copy_n(" ID=\"", 5, at);
    at = rows.EscapedValue(at, id);
    *at++ = '"';
    rows.End(at);
  };
  row("1");
  EXPECT_THROW(document.SetAttribute(root, "fecha", "hoy"), std::logic_error) << "the root's start tag is written";
  EXPECT_THROW(document.SetAttribute(asigt, "X", "x"), std::logic_error) << "the section's start tag is written";
  EXPECT_THROW(document.SetAttribute(first, "ID", 9), std::logic_error) << "an earlier row is written";

  // A row of the tree between rows, and a section after this one, still open to change.
  const Node between = document.CreateElement("ASIGF");
  document.AppendChild(asigt, between);
  document.SetAttribute(between, "ID", "entre");
  const Node later = document.CreateElement("PROFT");
  document.AppendChild(root, later);
  document.SetAttribute(later, "N", 1);
  row("2");
  document.SetAttribute(later, "N", 2);

  // Rows of the later section: the first one's end comes before them.
  const Node loose = document.CreateElement("PROFF");
  document.SetAttribute(loose, "ABREV", "a");
  document.AppendChild(later, loose);
  auto laterRows = document.AppendRows(later, "PROFF", {});
  laterRows.End(laterRows.Begin(0));
  EXPECT_THROW(document.AppendChild(asigt, document.CreateElement("ASIGF")), std::logic_error);
  EXPECT_THROW(rows.Begin(0), std::logic_error) << "rows of a section written whole";
  EXPECT_THROW(document.SetAttribute(loose, "ABREV", "b"), std::logic_error);

  EXPECT_EQ(written.Finished(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<SERVICIO autor=\"PLENHORA\">\n"
            "\t<ASIGT>\n"
            "\t\t<ASIGF ID=\"0\"/>\n"
            "\t\t<ASIGF ID=\"1\"/>\n"
            "\t\t<ASIGF ID=\"entre\"/>\n"
            "\t\t<ASIGF ID=\"2\"/>\n"
            "\t</ASIGT>\n"
            "\t<PROFT N=\"2\">\n"
            "\t\t<PROFF ABREV=\"a\"/>\n"
            "\t\t<PROFF/>\n"
            "\t</PROFT>\n"
            "</SERVICIO>\n");
  EXPECT_THROW(document.Finish(), std::logic_error) << "finished twice";
  EXPECT_THROW(laterRows.Begin(0), std::logic_error) << "rows after the end";
}

// The output gets the bytes as the rows are formed, in pieces no larger than the buffer, and the
// document keeps none of them: a document of any size is written in the same memory.
TEST(ExchangeDocumentWritten, PassesBytesOnAsTheyAreFormed) {
  struct Pieces final : exchange::DocumentOutput {
    std::size_t total = 0;
    std::size_t largest = 0;
    void Write(const char*, std::size_t size) override {
      total += size;
      largest = std::max(largest, size);
    }
  } output;
  ExchangeDocument document(output);
  const Node root = document.CreateElement("SERVICIO");
  document.AppendChild(ExchangeDocument::kDocument, root);
  const Node section = document.CreateElement("SOLUCT");
  document.AppendChild(root, section);
  const std::string_view names[] = {"V"};
  auto rows = document.AppendRows(section, "SOLUCF", names);
  const std::string value(1000, 'x');
  constexpr std::size_t kRows = 20000;  // about 20 MB
  for (std::size_t i = 0; i < kRows; ++i) {
    char* at = rows.Begin(1024);
    at = std::copy_n(" V=\"", 4, at);
    at = rows.EscapedValue(at, value);
    *at++ = '"';
    rows.End(at);
  }
  const std::size_t formed = kRows * (value.size() + 17);  // \t\t<SOLUCF V="..."/>\n
  EXPECT_GT(output.total, formed - (2u << 20)) << "passed on before the end";
  EXPECT_LE(output.largest, std::size_t{1} << 20);
  document.Finish();
  EXPECT_EQ(output.total, formed + 44);  // the root's and the section's tags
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

  Written written;
  ExchangeDocument& document = written.document;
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
  ASSERT_TRUE(Parses(written.Finished(), parsed));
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

  Written written;
  ExchangeDocument& document = written.document;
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
  ASSERT_TRUE(Parses(written.Finished(), parsed));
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

  Written written;
  ExchangeDocument& document = written.document;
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
  ASSERT_TRUE(Parses(written.Finished(), parsed));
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
