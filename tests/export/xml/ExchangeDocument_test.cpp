// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange document's bytes, each document read back by pugixml.
#include "export/ExchangeDocument.h"

#include "export/XmlEscape.h"
#include "support/CaseName.h"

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

using educa::exchange::ExchangeDocument;
using Attributes = std::vector<std::pair<std::string, std::string>>;

// A document written into a string.
struct Written {
  // Members are built in declaration order: `output` is built on `bytes` and `document` on
  // `output`, so each must stay below the one it is built from.
  std::string bytes;
  educa::exchange::StringOutput output{bytes};
  ExchangeDocument document{output};
};

// How a row's bytes are formed: `most` bytes asked for at its start; values up to `inPlace`
// bytes escaped by the caller into space reserved for them, longer ones through PutEscaped.
struct Forming {
  std::size_t most = 0;
  // Zero sends every nonempty value through PutEscaped; an empty value always takes the in-place
  // path, since 0 <= 0.
  std::size_t inPlace = 0;
};

// One row, its attribute bytes formed as a caller of BeginRow forms them.
void WriteRow(ExchangeDocument& document, const Attributes& attributes, Forming forming = {}) {
  // `at` is always replaced by what each call returns and never used after a call, so whatever
  // place BeginRow, Reserve or PutEscaped hand back is the place written next.
  char* at = document.BeginRow(forming.most);
  for (const auto& [name, value] : attributes) {
    // The name plus three bytes written by hand around it: for "ID" that is 5 bytes, ` ID="`.
    at = document.Reserve(at, name.size() + 3);
    *at++ = ' ';
    at = std::copy(name.begin(), name.end(), at);
    *at++ = '=';
    *at++ = '"';
    if (value.size() <= forming.inPlace) {
      // Reserves the most an escaped value can grow to, kMostEscapedBytesPerByte for each byte,
      // before escaping straight into the row.
      at = document.Reserve(at, educa::exchange::kMostEscapedBytesPerByte * value.size());
      at = educa::exchange::EscapeAttributeValueTo(at, value);
    } else {
      // Longer values go through PutEscaped, and the caller reserves nothing for them first.
      at = document.PutEscaped(at, value);
    }
    // One byte for the closing quote, since PutEscaped's room ends with the value.
    at = document.Reserve(at, 1);
    *at++ = '"';
  }
  // EndRow takes the final position, which marks where the row's bytes end.
  document.EndRow(at);
}

// Parses with pugixml's default options, which normalise attribute values as XML asks.
::testing::AssertionResult Parses(const std::string& bytes, pugi::xml_document& parsed) {
  // load_buffer takes the bytes and their length, so the string needs no terminating byte.
  const pugi::xml_parse_result result = parsed.load_buffer(bytes.data(), bytes.size());
  if (result) return ::testing::AssertionSuccess();
  // The offset points at the byte where parsing stopped, so a failing document can be searched at
  // that place.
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
  // The three values become the root's autor, fecha and modulo attributes, as the expected bytes
  // show.
  document.BeginDocument("PLENHORA", "07/03/2026 9:05:00", "HORARIOS");
  document.BeginSection("ASIGT", "ASIGF");
  // An empty value is still written, as AULA1="".
  WriteRow(document, {{"ID", "1"}, {"ASIG", "MAT1"}, {"AULA1", ""}});
  WriteRow(document, {{"ID", "2"}, {"ASIG", "Educación \"Física\" & <más>"}, {"AULA1", ""}});
  document.EndSection();
  document.BeginSection("NOMASIGT", "NOMASIGF");
  // A section without rows closes in one tag, `<NOMASIGT/>`, with no row element.
  document.EndSection();
  document.BeginSection("SOLUCT", "SOLUCF");
  // A row without attributes is written as `<SOLUCF/>`, and its section gets opening and closing
  // tags.
  WriteRow(document, {});
  document.EndSection();
  document.EndDocument();

  EXPECT_EQ(written.bytes,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<SERVICIO autor=\"PLENHORA\" fecha=\"07/03/2026 9:05:00\" modulo=\"HORARIOS\">\n"
            "\t<ASIGT>\n"
            "\t\t<ASIGF ID=\"1\" ASIG=\"MAT1\" AULA1=\"\"/>\n"
            "\t\t<ASIGF ID=\"2\" ASIG=\"Educación &quot;Física&quot; &amp; &lt;más&gt;\" AULA1=\"\"/>\n"
            "\t</ASIGT>\n"
            "\t<NOMASIGT/>\n"
            "\t<SOLUCT>\n"
            "\t\t<SOLUCF/>\n"
            "\t</SOLUCT>\n"
            "</SERVICIO>\n");
  pugi::xml_document parsed;
  ASSERT_TRUE(Parses(written.bytes, parsed));
  // Parsed back, the escapes are undone and the attributes come back in their order with their
  // original values.
  EXPECT_EQ(AttributesOf(parsed.child("SERVICIO").child("ASIGT").last_child()),
            (Attributes{{"ID", "2"}, {"ASIG", "Educación \"Física\" & <más>"}, {"AULA1", ""}}));
}

// The root's attributes are escaped like any value, and come back as they were given.
TEST(ExchangeDocumentBytes, RootAttributesEscapedWithoutSections) {
  Written written;
  // The tab must come out as &#9;: pugixml's default normalisation would read a literal tab in an
  // attribute as a space.
  written.document.BeginDocument("A&B", "\"hoy\"\t<1>", "");
  written.document.EndDocument();
  EXPECT_EQ(written.bytes,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<SERVICIO autor=\"A&amp;B\" fecha=\"&quot;hoy&quot;&#9;&lt;1&gt;\" modulo=\"\">\n"
            "</SERVICIO>\n");
  pugi::xml_document parsed;
  ASSERT_TRUE(Parses(written.bytes, parsed));
  EXPECT_EQ(AttributesOf(parsed.child("SERVICIO")),
            (Attributes{{"autor", "A&B"}, {"fecha", "\"hoy\"\t<1>"}, {"modulo", ""}}));
}

// Rows whose bytes are formed in every way a caller may form them give the bytes of the rows as
// plain strings put together.
struct RowsCase {
  const char* name;
  std::vector<std::string> names;
  // Each row holds one value per name, in the order of `names`, which Expected and Formed both
  // index by position.
  std::vector<std::vector<std::string>> rows;  // the values of each row, one per name
};
// Lets googletest print a case as its name instead of its rows, which may run to megabytes.
void PrintTo(const RowsCase& rowsCase, std::ostream* out) { *out << rowsCase.name; }

// The reference bytes: the same document put together from plain strings and EscapeAttributeValue,
// with none of the document's buffering involved.
std::string Expected(const RowsCase& rowsCase) {
  std::string bytes =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<SERVICIO autor=\"a\" fecha=\"f\" modulo=\"m\">\n"
      "\t<ASIGT>\n";
  for (const auto& values : rowsCase.rows) {
    bytes += "\t\t<ASIGF";
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Each value is escaped whole here, while Formed may escape it in pieces; any difference
      // shows up as unequal bytes.
      bytes += " " + rowsCase.names[i] + "=\"" + educa::exchange::EscapeAttributeValue(values[i]) + "\"";
    }
    bytes += "/>\n";
  }
  return bytes + "\t</ASIGT>\n</SERVICIO>\n";
}

std::string Formed(const RowsCase& rowsCase, Forming forming) {
  Written written;
  written.document.BeginDocument("a", "f", "m");
  written.document.BeginSection("ASIGT", "ASIGF");
  for (const auto& values : rowsCase.rows) {
    Attributes attributes;
    for (std::size_t i = 0; i < values.size(); ++i) attributes.emplace_back(rowsCase.names[i], values[i]);
    WriteRow(written.document, attributes, forming);
  }
  written.document.EndSection();
  written.document.EndDocument();
  return written.bytes;
}

std::vector<std::vector<std::string>> ManyRows(std::size_t count, std::size_t names, std::size_t longest) {
  // A fixed seed gives the same rows on every run, so a failure repeats.
  std::mt19937 random(20261212);
  // Pieces mix a two-byte character, bytes that need escaping, a blank, a tab and a control byte.
  static const std::string pieces[] = {"a", "Ñ", "<", "&", "\"", " ", "\t", "1", "\x01"};
  std::vector<std::vector<std::string>> rows(count);
  for (auto& row : rows) {
    for (std::size_t i = 0; i < names; ++i) {
      std::string value;
      // The length is drawn from 0 to `longest`; a two-byte piece can overrun it by one, so with
      // 40 a value holds 0 to 41 bytes.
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
  // Whole characters of one to four bytes mixed with cut sequences and a 0xFF byte, so an escaping
  // cut lands both inside and outside a character.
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

// Values of 1 to 3 MiB are used; 3 MiB of quotes, each six bytes as &quot;, makes an 18 MiB value.
const RowsCase kRowsCases[] = {
    {"a few rows",
     {"ID", "ASIG", "NOMBRE"},
     {{"1", "MAT1", "Matemáticas"}, {"2", "A&B", "\"<2>\" y 'química'\x01"}, {"3", "", ""}}},
    {"rows without attributes", {}, {{}, {}, {}}},
    {"thousands of rows over many buffers", {"A", "B", "C", "D"}, ManyRows(40000, 4, 40)},
    {"values larger than the buffer",
     {"A", "B"},
     {{"x", std::string(3u << 20, '"')}, {std::string(1u << 20, 'y'), "z"}, {"", std::string(2u << 20, 'w')}}},
    {"long values cut among multibyte characters", {"V"}, LongMixedRows(24, 300000)},
};

class ExchangeRows : public testing::TestWithParam<RowsCase> {};

TEST_P(ExchangeRows, GiveTheBytesOfTheirValuesEscaped) {
  const std::string expected = Expected(GetParam());
  // Three start sizes times two in-place limits: six ways of forming the same rows, each compared
  // with the same expected bytes.
  for (const std::size_t most : {std::size_t{0}, std::size_t{64}, std::size_t{1} << 16}) {
    for (const std::size_t inPlace : {std::size_t{0}, std::size_t{1} << 16}) {
      const std::string written = Formed(GetParam(), {most, inPlace});
      // Compared with == rather than EXPECT_EQ so a failure prints only the first 2000 bytes of
      // each side, not megabytes.
      EXPECT_TRUE(written == expected) << "bytes asked for at the start of a row: " << most
                                       << ", values escaped in place up to " << inPlace << " bytes\n"
                                       << written.substr(0, 2000) << "\nin place of\n"
                                       << expected.substr(0, 2000);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExchangeRows, testing::ValuesIn(kRowsCases), test_support::CaseName{});

// A document taken through its stages one call at a time: two rows in one section.
class Staged {
 public:
  // Each stage names the point reached once every step before it has run; Rows has one row ended,
  // Row has the second row open.
  enum Stage { Empty, Document, Section, Rows, Row, Ended };

  void To(Stage stage) {
    // Runs the step of each stage from the current one up to `stage`; asking for a stage already
    // reached does nothing.
    for (; stage_ < stage; stage_ = static_cast<Stage>(stage_ + 1)) {
      ExchangeDocument& document = written_.document;
      switch (stage_) {
        case Empty:
          document.BeginDocument("a", "f", "m");
          break;
        case Document:
          document.BeginSection("ASIGT", "ASIGF");
          break;
        case Section:
          // The first row: begun and ended with nothing written in it.
          document.EndRow(document.BeginRow(0));
          break;
        case Rows:
          // The second row stays open; its position is kept so the Row step can end it.
          row_ = document.BeginRow(0);
          break;
        case Row:
          document.EndRow(row_);
          document.EndSection();
          document.EndDocument();
          break;
        // Nothing follows the end of the document.
        case Ended:
          break;
      }
    }
  }
  ExchangeDocument& Writer() { return written_.document; }
  const std::string& Bytes() const { return written_.bytes; }

 private:
  Written written_;
  Stage stage_ = Empty;
  // Set only by the Rows step and read only by the Row step.
  char* row_ = nullptr;
};

// A call out of the document's order throws std::logic_error, in English for the developer,
// and leaves the document as it was, to be ended as if the call had not come.
TEST(ExchangeDocumentMisuse, ThrowsLogicErrorAndChangesNothing) {
  struct Case {
    const char* label;
    Staged::Stage stage;
    std::function<void(ExchangeDocument&)> call;
  };
  const Case cases[] = {
      {"a section before the document", Staged::Empty, [](ExchangeDocument& d) { d.BeginSection("A", "B"); }},
      {"a row before the document", Staged::Empty, [](ExchangeDocument& d) { d.BeginRow(0); }},
      {"the end before the document", Staged::Empty, [](ExchangeDocument& d) { d.EndDocument(); }},
      {"the document twice", Staged::Document, [](ExchangeDocument& d) { d.BeginDocument("a", "f", "m"); }},
      {"a row outside a section", Staged::Document, [](ExchangeDocument& d) { d.BeginRow(0); }},
      {"a row's end outside a section", Staged::Document, [](ExchangeDocument& d) { d.EndRow(nullptr); }},
      {"a section's end outside one", Staged::Document, [](ExchangeDocument& d) { d.EndSection(); }},
      {"a section in a section", Staged::Section, [](ExchangeDocument& d) { d.BeginSection("A", "B"); }},
      {"a row's end before its start", Staged::Section, [](ExchangeDocument& d) { d.EndRow(nullptr); }},
      {"the end in a section", Staged::Section, [](ExchangeDocument& d) { d.EndDocument(); }},
      {"a section between rows", Staged::Rows, [](ExchangeDocument& d) { d.BeginSection("A", "B"); }},
      {"the end between rows", Staged::Rows, [](ExchangeDocument& d) { d.EndDocument(); }},
      {"a row in a row", Staged::Row, [](ExchangeDocument& d) { d.BeginRow(0); }},
      {"a section's end in a row", Staged::Row, [](ExchangeDocument& d) { d.EndSection(); }},
      {"the end in a row", Staged::Row, [](ExchangeDocument& d) { d.EndDocument(); }},
      {"a section after the end", Staged::Ended, [](ExchangeDocument& d) { d.BeginSection("A", "B"); }},
      {"the end twice", Staged::Ended, [](ExchangeDocument& d) { d.EndDocument(); }},
  };
  // Each case gets a fresh document brought to its stage, so no case sees another's state.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Staged staged;
    staged.To(c.stage);
    try {
      c.call(staged.Writer());
      // Reached only when the call returned instead of throwing.
      ADD_FAILURE() << "accepted";
    } catch (const std::logic_error& error) {
      // Only std::logic_error is caught; any other exception leaves the test as a failure.
      EXPECT_TRUE(std::string_view(error.what()).starts_with("educa::exchange::ExchangeDocument::")) << error.what();
    }
    // Finishing the document afterwards must give exactly the bytes of an undisturbed run, which
    // shows the refused call left nothing behind.
    staged.To(Staged::Ended);
    EXPECT_EQ(staged.Bytes(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SERVICIO autor=\"a\" fecha=\"f\" modulo=\"m\">\n"
              "\t<ASIGT>\n\t\t<ASIGF/>\n\t\t<ASIGF/>\n\t</ASIGT>\n</SERVICIO>\n");
  }
}

// The output gets the bytes as the rows are formed, in pieces no larger than the buffer, and the
// document keeps none of them: a document of any size is written in the same memory.
TEST(ExchangeDocumentWritten, PassesBytesOnAsTheyAreFormed) {
  // Keeps only sizes, never the bytes, so the test itself holds no copy of the document.
  struct Pieces final : educa::exchange::DocumentOutput {
    std::size_t total = 0;
    std::size_t largest = 0;
    void Write(const char*, std::size_t size) override {
      total += size;
      largest = std::max(largest, size);
    }
  } output;
  ExchangeDocument document(output);
  document.BeginDocument("", "", "");
  document.BeginSection("SOLUCT", "SOLUCF");
  const Attributes row = {{"V", std::string(1000, 'x')}};
  constexpr std::size_t kRows = 20000;  // about 20 MB
  for (std::size_t i = 0; i < kRows; ++i) WriteRow(document, row, {1024, 0});
  // Each row is 1000 bytes of x plus 17 bytes around them, so 20000 rows form 20,340,000 bytes.
  const std::size_t formed = kRows * (1000 + 17);  // \t\t<SOLUCF V="..."/>\n
  // Before EndSection, at most 2 MiB of the formed rows may still be held back.
  EXPECT_GT(output.total, formed - (2u << 20)) << "passed on before the end";
  EXPECT_LE(output.largest, std::size_t{1} << 20);
  document.EndSection();
  document.EndDocument();
  const std::string_view around =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SERVICIO autor=\"\" fecha=\"\" modulo=\"\">\n"
      "\t<SOLUCT>\n\t</SOLUCT>\n</SERVICIO>\n";
  // After the end, the total must equal the rows plus the bytes around them, with nothing lost or
  // added.
  EXPECT_EQ(output.total, formed + around.size());
}

// Every code point as a value: what XML carries comes back, the rest as U+FFFD (a surrogate,
// encoded in three bytes, as three).
std::string Utf8(char32_t c) {
  // Plain UTF-8 layout without checks, so surrogates are encoded too; U+00E9 gives 0xC3 0xA9.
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
}

TEST(ExchangeDocumentValues, EveryCodePointComesBackOrAsReplacement) {
  const std::string replacement = "\xEF\xBF\xBD";
  // The code points XML 1.0 allows as characters; every other one is expected back as U+FFFD.
  const auto allowed = [](char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           c >= 0x10000;
  };
  Written written;
  written.document.BeginDocument("", "", "");
  written.document.BeginSection("R", "F");
  std::vector<std::string> expected;
  // 509 code points a row: 2189 rows, the last one cut short at U+10FFFF.
  constexpr char32_t kPerRow = 509;  // not a divisor of any range's edge
  for (char32_t first = 0; first <= 0x10FFFF; first += kPerRow) {
    std::string value;
    std::string back;
    for (char32_t c = first; c < first + kPerRow && c <= 0x10FFFF; ++c) {
      value += Utf8(c);
      const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
      // A surrogate's three bytes are not valid UTF-8, so each byte is expected back as a
      // replacement of its own.
      back += allowed(c) ? Utf8(c) : surrogate ? replacement + replacement + replacement : replacement;
    }
    WriteRow(written.document, {{"V", value}});
    expected.push_back(std::move(back));
  }
  written.document.EndSection();
  written.document.EndDocument();

  pugi::xml_document parsed;
  ASSERT_TRUE(Parses(written.bytes, parsed));
  std::size_t i = 0;
  for (const pugi::xml_node row : parsed.child("SERVICIO").child("R").children()) {
    ASSERT_LT(i, expected.size());
    // The row's first code point, to find which range failed.
    EXPECT_EQ(row.attribute("V").value(), expected[i]) << "from U+" << std::hex << i * kPerRow;
    ++i;
  }
  EXPECT_EQ(i, expected.size());
}

TEST(ExchangeDocumentValues, MegabyteValuesComeBackWhole) {
  std::string mixed;
  // Every seventh piece holds every byte that is escaped, plus tab, line feed and carriage return.
  for (std::size_t i = 0; mixed.size() < (1u << 20); ++i) mixed += i % 7 == 0 ? "<&\"\t>\n\r" : "Educación Física ";
  const std::string quotes(1u << 20, '"');  // six times as long once escaped

  Written written;
  written.document.BeginDocument("", "", "");
  written.document.BeginSection("ASIGT", "ASIGF");
  for (int i = 0; i < 3; ++i) {
    WriteRow(written.document, {{"A", "small"}, {"B", i == 1 ? quotes : mixed}, {"C", std::to_string(i)}});
  }
  written.document.EndSection();
  written.document.EndDocument();

  pugi::xml_document parsed;
  ASSERT_TRUE(Parses(written.bytes, parsed));
  int i = 0;
  for (const pugi::xml_node row : parsed.child("SERVICIO").child("ASIGT").children()) {
    EXPECT_EQ(row.attribute("A").value(), std::string("small"));
    // == in EXPECT_TRUE keeps a failure from printing two megabyte strings.
    EXPECT_TRUE(row.attribute("B").value() == (i == 1 ? quotes : mixed)) << "row " << i;
    // The default of -1 makes a missing attribute differ from every row number.
    EXPECT_EQ(row.attribute("C").as_int(-1), i);
    ++i;
  }
  EXPECT_EQ(i, 3);
}

}  // namespace
