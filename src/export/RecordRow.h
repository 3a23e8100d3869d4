// SPDX-License-Identifier: GPL-3.0-or-later
// The row a record of a source table gives in the exchange document.
#pragma once

#include "export/ExchangeDocument.h"
#include "export/SourceTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace educa {

// One attribute of a section's rows: its name in the document, the column its value comes
// from, and whether the value is the column's whole-number reading rather than its text.
struct Attribute {
  std::string_view name;
  const char* column;
  bool whole = false;
};

// How a plain record (one whose every byte stands for itself in an escaped value) is told from
// the others, and its short text columns trimmed of their trailing blanks: sixteen bytes at a
// time with SSE2, or byte by byte. Either way such a column is copied as one block of sixteen
// bytes, and the bytes written are the same; a build without SSE2 goes byte by byte either way.
enum class PlainCopy { Blocks, Bytes };
#if defined(__SSE2__)
inline constexpr PlainCopy kFastestCopy = PlainCopy::Blocks;
#else
inline constexpr PlainCopy kFastestCopy = PlainCopy::Bytes;
#endif

// The rows of one section, each formed from a record of its table straight into the document's
// buffer. Values are read record by record and, within a record, attribute by attribute, each
// column looked up when the first record needs it, so that a failure is the first in the
// record's order. A text column whose bytes are plain ASCII is copied from the record (see
// dbf::DbfFile::ReadsAsciiAsStored); any other value is read through its field and escaped.
// `copy` is how a plain record's columns are copied; the bytes written are the same either way.
template <PlainCopy copy = kFastestCopy>
class RecordRow {
 public:
  // `numbered`: each row starts with ID, a number of its own.
  RecordRow(std::span<const Attribute> attributes, bool numbered);

  // Writes the row of `table`'s current record, numbered `id` when the rows are numbered.
  void Write(exchange::ExchangeDocument& document, const SourceTable& table, std::int32_t id);

  // Each attribute's ` NAME="` is copied as a block of this many bytes, whatever its length.
  static constexpr std::size_t kPrefixBlock = 24;

 private:
  // An attribute as the rows are written: its ` NAME="` ready to copy and, once the first
  // record has looked its column up, where its value comes from.
  struct Column {
    explicit Column(const Attribute& attribute);
    void LookUp(const SourceTable& table);

    const Attribute* definition;
    std::array<char, kPrefixBlock> prefix{};
    std::size_t prefixLength = 0;
    bool lookedUp = false;
    std::size_t index = 0;   // in the table
    bool stored = false;     // text from the record's bytes when they allow it
    std::size_t offset = 0;  // of the column's bytes in the record, when stored
    std::size_t length = 0;  // of the column's bytes, when stored
    std::size_t most = 0;    // bytes to have free before writing the attribute
  };

  void WriteEach(exchange::ExchangeDocument& document, const SourceTable& table, std::int32_t id);
  void Measure();

  std::vector<Column> columns_;
  bool numbered_;
  std::size_t most_ = 0;     // the bytes of a row of plain values, known after the first row
  bool shortTexts_ = false;  // every value a short text column of the record, known after the first row
};

extern template class RecordRow<PlainCopy::Blocks>;
extern template class RecordRow<PlainCopy::Bytes>;

}  // namespace educa
