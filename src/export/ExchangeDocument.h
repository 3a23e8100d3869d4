// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange document, written in one pass as it is formed.
#pragma once

#include "export/DocumentOutput.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace educa::exchange {

// The exchange document, written in document order as it is formed, through a buffer of a
// fixed size: the memory it takes does not grow with the rows. Its shape is fixed: the XML
// declaration, the root element SERVICIO with its three attributes, and the sections, each a
// run of rows of one name, one element per row. For example (a tab shown as "\t"):
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <SERVICIO autor="PLENHORA" fecha="07/03/2026 9:05:00" modulo="HORARIOS">
//   \t<ASIGT>
//   \t\t<ASIGF ID="1" ASIG="MAT1"/>
//   \t</ASIGT>
//   \t<NOMASIGT/>
//   </SERVICIO>
//
// UTF-8, one element per line, every line ending in "\n" (no CR); a section without rows is one
// empty element; attribute values escaped as AppendEscapedAttributeValue says (XmlEscape.h).
//
// The calls come in the document's order: BeginDocument; for each section BeginSection, its
// rows, EndSection; EndDocument. A call out of that order is a fault of the calling code,
// thrown as std::logic_error.
//
// A row's attribute bytes, ` NAME="value"` for each attribute, are formed by the caller straight
// into the buffer, as the export forms its rows by the million:
//
//   char* at = document.BeginRow(most);  // "<NAME" written; `most` bytes free from `at`
//   ...` NAME="`, the value escaped as EscapeAttributeValueTo does, `"`, for each attribute...
//   at = document.Reserve(at, more);     // when a piece needs more than was reserved
//   at = document.PutEscaped(at, text);  // a value of any length, escaped
//   document.EndRow(at);                 // "/>" and the end of the line
//
// No other call comes between BeginRow and EndRow. Reserve and PutEscaped may pass the bytes
// before `at` on to the output: the pointer they return stands for `at` from then on.
class ExchangeDocument {
 public:
  // A document whose bytes go to `output`, a buffer's worth at a time.
  explicit ExchangeDocument(DocumentOutput& output);
  ~ExchangeDocument();
  ExchangeDocument(const ExchangeDocument&) = delete;
  ExchangeDocument& operator=(const ExchangeDocument&) = delete;

  // The declaration, then SERVICIO's start tag with autor, fecha and modulo, in that order.
  void BeginDocument(std::string_view autor, std::string_view fecha, std::string_view modulo);
  // A section named `section`, whose rows are elements named `row` (names IsXmlName accepts).
  void BeginSection(std::string_view section, std::string_view row);

  // Starts a row of the section: its start, and `most` bytes free from the pointer returned.
  char* BeginRow(std::size_t most) {
    if (stage_ != Stage::Rows) StartRows();
    stage_ = Stage::Row;
    char* const at = Reserve(buffer_.get() + used_, rowStart_.size() + most);
    std::memcpy(at, rowStart_.data(), rowStart_.size());
    return at + rowStart_.size();
  }
  // `more` bytes free from `at`, the end of what was written since BeginRow.
  char* Reserve(char* at, std::size_t more) {
    return static_cast<std::size_t>(limit_ - at) >= more ? at : MakeSpace(at, more);
  }
  // `utf8Value` escaped at `at`, through the buffer however long it is; returns its end.
  char* PutEscaped(char* at, std::string_view utf8Value);
  // Ends the row whose attribute bytes end at `end`.
  void EndRow(char* end) {
    if (stage_ != Stage::Row) Expect(Stage::Row, "EndRow");
    end = Reserve(end, 3);
    std::memcpy(end, "/>\n", 3);
    used_ = static_cast<std::size_t>(end + 3 - buffer_.get());
    stage_ = Stage::Rows;
  }

  // Ends the section: its end tag, or the section as one empty element when it has no rows.
  void EndSection();
  // SERVICIO's end tag; every byte is passed on to the output. The document takes no call after it.
  void EndDocument();

 private:
  enum class Stage : std::uint8_t {
    Empty,     // nothing written
    Document,  // between sections
    Section,   // a section begun, no row yet: its start tag is not written
    Rows,      // a section with rows, between them
    Row,       // between BeginRow and EndRow
    Ended,
  };

  void Expect(Stage stage, const char* call) const;
  // The section's start tag, before its first row.
  void StartRows();
  void PutTag(std::size_t depth, std::string_view open, std::string_view name, std::string_view attributes,
              std::string_view close);
  void Put(std::string_view bytes);
  char* MakeSpace(char* at, std::size_t more);

  DocumentOutput& output_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  char* limit_;           // the end of the buffer
  std::size_t used_ = 0;  // the bytes formed and not yet passed on
  Stage stage_ = Stage::Empty;
  std::string section_;   // the section begun
  std::string rowStart_;  // the tabs and "<NAME" that start each of its rows
};

}  // namespace educa::exchange
