// SPDX-License-Identifier: GPL-3.0-or-later
// The row a record of a source table gives in the exchange document.
#include "export/RecordRow.h"

#include "export/XmlEscape.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace educa {

namespace {

constexpr std::size_t kMostDigits = 11;               // "-2147483648"
constexpr std::size_t kIdMost = 5 + kMostDigits + 1;  // ` ID="-2147483648"`

// A text column of a plain record up to this wide is copied as one block of this many bytes,
// which may reach past the record into the padding that follows it.
constexpr std::size_t kShortColumn = 16;
static_assert(kShortColumn <= dbf::DbfFile::kRecordPadding);

char* PutId(char* at, std::int32_t id) {
  at = std::copy_n(" ID=\"", 5, at);
  at = std::to_chars(at, at + kMostDigits, id).ptr;
  *at++ = '"';
  return at;
}

// Whether every byte of `record` stands for itself in an escaped value. With blocks, one test of
// sixteen bytes at a time stands for a test of each byte, reading up to fifteen bytes past the
// record.
template <PlainCopy copy>
bool IsPlain(std::span<const std::uint8_t> record) {
#if defined(__SSE2__)
  if constexpr (copy == PlainCopy::Blocks) {
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i less = _mm_set1_epi8('<');
    const __m128i greater = _mm_set1_epi8('>');
    for (std::size_t at = 0; at < record.size(); at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record.data() + at));
      // Compared as signed bytes, below a blank are the controls and everything from 0x80.
      __m128i other = _mm_cmplt_epi8(bytes, space);
      other = _mm_or_si128(other, _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, ampersand)));
      other = _mm_or_si128(other, _mm_or_si128(_mm_cmpeq_epi8(bytes, less), _mm_cmpeq_epi8(bytes, greater)));
      auto found = static_cast<unsigned>(_mm_movemask_epi8(other));
      if (record.size() - at < 16) found &= (1u << (record.size() - at)) - 1;  // the record's bytes alone
      if (found != 0) return false;
    }
    return true;
  }
#endif
  return std::all_of(record.begin(), record.end(),
                     [](std::uint8_t byte) { return exchange::kPlainAttributeBytes[byte]; });
}

// A text column of a plain record, `length` bytes up to kShortColumn, at `out` (kShortColumn
// bytes free): its bytes less trailing blanks. Both ways copy a block of kShortColumn bytes,
// which may take bytes past the column, and end the text after its last byte that is no blank.
template <PlainCopy copy>
char* CopyShortColumn(char* out, const std::uint8_t* bytes, std::size_t length) {
#if defined(__SSE2__)
  if constexpr (copy == PlainCopy::Blocks) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
    const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(' '))));
    return out + std::bit_width(~blanks & ((1u << length) - 1));
  }
#endif
  std::memcpy(out, bytes, kShortColumn);
  while (length > 0 && bytes[length - 1] == ' ') --length;
  return out + length;
}

// The text of a column that reads ASCII as stored, escaped, at `out` (`length` bytes free):
// the `length` bytes at `bytes` up to the first NUL, less trailing blanks. Nothing when a byte
// needs more than a copy (it is not ASCII, or it is escaped): the column's reading then gives
// the text. Columns are a few bytes wide, where a plain loop does best.
char* CopyStoredText(char* out, const std::uint8_t* bytes, std::size_t length) {
  std::size_t kept = 0;  // bytes up to the last that is not a blank
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t byte = bytes[i];
    if (!exchange::kPlainAttributeBytes[byte]) {
      if (byte == 0) break;
      return nullptr;
    }
    out[i] = static_cast<char>(byte);
    if (byte != ' ') kept = i + 1;
  }
  return out + kept;
}

// A value read through its field at `at`: the whole-number reading, or the text escaped.
char* PutField(exchange::ExchangeDocument& document, char* at, const Field& field, bool whole) {
  if (whole) {
    const std::int32_t value = field.AsInteger();
    at = document.Reserve(at, kMostDigits + 1);
    return std::to_chars(at, at + kMostDigits, value).ptr;
  }
  return document.PutEscaped(at, field.Text());
}

}  // namespace

template <PlainCopy copy>
RecordRow<copy>::Column::Column(const Attribute& attribute) : definition(&attribute) {
  prefix[0] = ' ';
  std::copy(attribute.name.begin(), attribute.name.end(), prefix.begin() + 1);
  prefix[attribute.name.size() + 1] = '=';
  prefix[attribute.name.size() + 2] = '"';
  prefixLength = attribute.name.size() + 3;
}

template <PlainCopy copy>
void RecordRow<copy>::Column::LookUp(const SourceTable& table) {
  index = table.ColumnIndex(definition->column);
  lookedUp = true;
  stored = !definition->whole && table.ReadsAsciiAsStored(index);
  if (stored) {
    const dbf::Column& found = table.ColumnAt(index);
    offset = 1 + found.offset;
    length = found.length;
  }
  most = kPrefixBlock + std::max(length, kShortColumn) + 1;
}

template <PlainCopy copy>
RecordRow<copy>::RecordRow(std::span<const Attribute> attributes, bool numbered) : numbered_(numbered) {
  columns_.reserve(attributes.size());
  for (const Attribute& attribute : attributes) {
    if (attribute.name.size() + 3 > kPrefixBlock) {
      throw std::logic_error("educa::RecordRow: the attribute name " + std::string(attribute.name) +
                             " is longer than its block");
    }
    columns_.emplace_back(attribute);
  }
}

// A plain record whose every value is a short text column, as most timetables' records are, is
// written in the bytes most_ holds, each value the column's bytes less trailing blanks. Any
// other record is written value by value.
template <PlainCopy copy>
void RecordRow<copy>::Write(exchange::ExchangeDocument& document, const SourceTable& table, std::int32_t id) {
  if (shortTexts_) {
    const std::span<const std::uint8_t> record = table.RecordBytes();
    if (IsPlain<copy>(record)) {
      char* at = document.BeginRow(most_);
      if (numbered_) at = PutId(at, id);
      for (const Column& column : columns_) {
        std::memcpy(at, column.prefix.data(), kPrefixBlock);
        at = CopyShortColumn<copy>(at + column.prefixLength, record.data() + column.offset, column.length);
        *at++ = '"';
      }
      document.EndRow(at);
      return;
    }
  }
  WriteEach(document, table, id);
}

// Any record, value by value: a text column copied from the record while its bytes allow it,
// any other value read through its field.
template <PlainCopy copy>
void RecordRow<copy>::WriteEach(exchange::ExchangeDocument& document, const SourceTable& table, std::int32_t id) {
  char* at = document.BeginRow(most_);
  if (numbered_) at = PutId(document.Reserve(at, kIdMost), id);
  std::span<const std::uint8_t> record;  // the record's bytes, taken when first needed
  for (Column& column : columns_) {
    if (!column.lookedUp) column.LookUp(table);
    at = document.Reserve(at, column.most);
    std::memcpy(at, column.prefix.data(), kPrefixBlock);
    at += column.prefixLength;
    char* end = nullptr;
    if (column.stored) {
      if (record.empty()) record = table.RecordBytes();
      end = CopyStoredText(at, record.data() + column.offset, column.length);
    }
    if (end == nullptr) end = PutField(document, at, table.FieldAt(column.index), column.definition->whole);
    end = document.Reserve(end, 1);
    *end++ = '"';
    at = end;
  }
  document.EndRow(at);
  if (most_ == 0) Measure();
}

// Once the first row has looked every column up: the bytes of a row of plain values, and
// whether every value is a text column short enough to copy as a block.
template <PlainCopy copy>
void RecordRow<copy>::Measure() {
  most_ = kIdMost;
  shortTexts_ = true;
  for (const Column& column : columns_) {
    most_ += column.most;
    shortTexts_ = shortTexts_ && column.stored && column.length <= kShortColumn;
  }
}

template class RecordRow<PlainCopy::Blocks>;
template class RecordRow<PlainCopy::Bytes>;

}  // namespace educa
