// SPDX-License-Identifier: GPL-3.0-or-later
// A dBase table (.DBF): its columns, records and values, read from the file a window of records
// at a time.
#pragma once

#include "export/dbf/DbfError.h"
#include "export/dbf/MemoFile.h"
#include "platform/InputFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace educa::dbf {

class CodePageDecoder;

enum class ColumnKind {
  Character,   // C: text up to a NUL, trailing blanks dropped
  Numeric,     // N: number written in ASCII
  Float,       // F: the same as N
  Logical,     // L: T/F/Y/N, '?' or blank for none
  Date,        // D: YYYYMMDD
  Memo,        // M: text in the memo file, up to a NUL, blanks kept
  Integer,     // I: 32-bit little-endian; I and + (autoincrement) in dBase 7: big-endian, sign bit flipped
  Double,      // B in Visual FoxPro: 64-bit IEEE double; O in dBase 7: big-endian, ordered
  Currency,    // Y: 64-bit little-endian in 1/10000
  DateTime,    // T: julian day and milliseconds; @ in dBase 7: big-endian double of milliseconds
  Varchar,     // V in Visual FoxPro: text of its stored length, blanks kept
  Varbinary,   // Q: binary, not read
  Blob,        // W: binary memo, not read
  General,     // G: OLE object memo, not read
  BinaryMemo,  // B in dBase IV and later: binary memo, not read
  Unknown,     // any other type letter: not read
};

struct Column {
  std::string name;  // as in the file, with _1, _2... added to the second and later of a name
  char type;         // the type letter as stored
  ColumnKind kind;
  std::uint32_t offset;  // within the record, after the deletion flag byte
  std::uint32_t length;  // bytes in the record (Clipper's long character columns included)
  std::uint8_t decimals;
  bool nullable;  // Visual FoxPro: the column has a null bit in _NullFlags
};

// One value of one record. Its text is valid until the next Read into the same scratch buffer
// (and no longer than the DbfFile).
struct Value {
  enum class Kind {
    Null,      // blank, no memo, or marked null
    Text,      // C, V, M: `text`, UTF-8
    Number,    // N, F, B (Visual FoxPro): `number`, always finite
    Integer,   // I: `integer`
    Logical,   // L: `logical`
    Date,      // D: year, month, day
    DateTime,  // T: year, month, day and millisecondsOfDay
    Currency,  // Y: `integer` in 1/10000
  } kind = Kind::Null;
  std::string_view text;
  double number = 0;
  std::int64_t integer = 0;
  bool logical = false;
  int year = 0, month = 0, day = 0;
  std::int32_t millisecondsOfDay = 0;
};

class DbfFile {
 public:
  // Opens the table at `path`, read-only and shared, reads its header, and finds its memo file
  // beside it (the same base name with .DBT or .FPT, in any case). A missing memo file is
  // reported when a memo is read, not here. Throws DbfError when the file cannot be opened or
  // read, or is damaged. Records are read when they are asked for: a file shortened meanwhile
  // by another program is a DbfError of kind ReadFailed then.
  static DbfFile Open(const std::string& path);
  // The same from bytes in memory (copied); `memo` empty means no memo file. `displayName`
  // stands for the path in messages, and the memo file is named after it.
  static DbfFile FromMemory(std::span<const std::uint8_t> table, std::span<const std::uint8_t> memo,
                            std::string displayName);

  DbfFile(DbfFile&&) noexcept = default;
  DbfFile& operator=(DbfFile&&) noexcept = default;
  DbfFile(const DbfFile&) = delete;
  DbfFile& operator=(const DbfFile&) = delete;
  ~DbfFile() = default;

  const std::string& Path() const { return path_; }
  // The code page of the language driver byte: 1252 when none is declared, 0 for a byte that
  // names no known code page. Text of a page this reader does not decode is an error on Read.
  int CodePage() const { return codePage_; }
  std::uint8_t LanguageDriver() const { return languageDriver_; }
  std::uint8_t Version() const { return version_; }
  // FoxBASE/FoxPro and Visual FoxPro version bytes (0x30-0x32, 0xF5, 0xFB).
  bool IsFoxPro() const;
  bool IsVisualFoxPro() const;
  // The memo file found or expected beside the table; empty when no column needs one.
  const std::string& MemoPath() const { return memo_.Path(); }

  // The columns in file order, Visual FoxPro's hidden _NullFlags left out.
  const std::vector<Column>& Columns() const { return columns_; }
  // The first column of this name, compared without regard to ASCII case.
  std::optional<std::size_t> FindColumn(std::string_view name) const;

  // Records as the header promises them, checked against the file's size.
  std::size_t RecordCount() const { return recordCount_; }
  bool IsDeleted(std::size_t record) const;
  // The first record at or after `from` that is not marked deleted.
  std::optional<std::size_t> NextLiveRecord(std::size_t from) const;
  // The stored bytes of `record` (physical index from 0): the deletion flag, then each column at
  // 1 + its offset, valid until a record that is not among the last read is asked for.
  // std::out_of_range for a record that does not exist.
  //
  // Padding: the kRecordPadding bytes after the span may be read too, so that a reader may take
  // a column's bytes, or the record's, sixteen at a time without looking where the record ends.
  // What they hold is no part of the record: the records read with it that follow it, then zeros.
  std::span<const std::uint8_t> RecordBytes(std::size_t record) const;
  static constexpr std::size_t kRecordPadding = 16;
  // Whether Read gives the text of `column` as its stored bytes up to the first NUL, less
  // trailing blanks, whenever those bytes are ASCII: a C column without a null bit, in a code
  // page that decodes ASCII to itself. A reader may then take such text from RecordBytes.
  bool ReadsAsciiAsStored(std::size_t column) const;

  // The value of `column` in `record` (physical index from 0). Decoded text goes into `scratch`,
  // which is only allocated when it is too small. Throws DbfError for a column kind that has no
  // reading, text in a code page not decoded, or a damaged or missing memo; std::out_of_range
  // (a fault of the calling code, in English) for a record or column that does not exist.
  Value Read(std::size_t record, std::size_t column, std::string& scratch) const;

 private:
  struct Layout {
    int nullBit = -1;            // bit in _NullFlags that marks the value null
    int lengthBit = -1;          // bit in _NullFlags that says a V column holds less than its width
    bool binaryPointer = false;  // memo pointer stored as 4 little-endian bytes (Visual FoxPro)
    bool dBase7 = false;         // I, +, O, @ stored big-endian so that their bytes sort as the values
  };

  struct HeaderShape;
  struct Descriptor;
  struct FieldsTaken {
    std::uint64_t bytes;  // of a record, _NullFlags included
    int nullBits;         // the bits of _NullFlags the columns use
  };

  DbfFile(std::string path, platform::InputFile bytes);
  // The header, read and checked in turn: the members below take what it says.
  void ParseHeader();
  std::vector<std::uint8_t> ReadFixedHeader() const;
  void ReadWholeHeader(std::vector<std::uint8_t>& header, const HeaderShape& shape) const;
  void ReadHeader(std::span<std::uint8_t> header) const;
  void TakeVersionAndCodePage(std::span<const std::uint8_t> header, bool dBase7);
  std::vector<Descriptor> ReadDescriptors(std::span<const std::uint8_t> header, const HeaderShape& shape) const;
  FieldsTaken TakeColumns(const std::vector<Descriptor>& descriptors, std::size_t recordLength,
                          const HeaderShape& shape);
  void AddColumn(const Descriptor& descriptor, std::uint32_t offset, std::uint32_t length, std::uint8_t decimals,
                 bool dBase7, int& nullBits);
  void CheckRecordsAfterHeader(std::span<const std::uint8_t> header, const HeaderShape& shape,
                               const std::vector<Descriptor>& descriptors, std::size_t recordLength,
                               std::uint32_t promised) const;
  void NameRepeatedColumns();
  void AttachMemo(MemoFile memo) { memo_ = std::move(memo); }
  bool NeedsMemo() const;
  MemoFormat ExpectedMemoFormat() const;
  bool DBaseIVMemo() const;
  const std::uint8_t* Record(std::size_t record) const;
  void ReadRecordsFrom(std::size_t record) const;
  bool Bit(const std::uint8_t* record, int bit) const;
  // Text of `column` in `record`, for the message when a byte cannot be decoded.
  std::string_view DecodeText(std::span<const std::uint8_t> bytes, std::string& scratch, const Column& column,
                              std::size_t record) const;
  // The readings of the column kinds that need the table's own state.
  void RequireReading(const Column& column) const;
  Value ReadCharacter(std::span<const std::uint8_t> field, std::string& scratch, const Column& column,
                      std::size_t record) const;
  Value ReadVarchar(const std::uint8_t* bytes, std::span<const std::uint8_t> field, std::string& scratch,
                    std::size_t column, std::size_t record) const;
  Value ReadNumeric(std::span<const std::uint8_t> field, const Column& column, std::size_t record) const;
  Value ReadMemo(std::size_t record, std::size_t column, std::span<const std::uint8_t> field,
                 std::string& scratch) const;
  [[noreturn]] void FailUnreadable(const Column& column, std::string_view why = {}) const;

  std::string path_;
  platform::InputFile bytes_;
  MemoFile memo_;
  std::uint8_t version_ = 0;
  std::uint8_t languageDriver_ = 0;
  std::string driverName_;  // dBase 7: the language driver's name, when the byte is 0
  int codePage_ = 1252;
  const CodePageDecoder* decoder_ = nullptr;  // nullptr: text is an error to read
  std::size_t headerLength_ = 0;              // bytes before the first record
  std::size_t recordLength_ = 0;              // bytes per record, deletion flag included
  std::size_t recordCount_ = 0;
  std::uint32_t nullFlagsOffset_ = 0;  // _NullFlags within the record, after the flag byte
  std::uint32_t nullFlagsLength_ = 0;  // 0: the table has no _NullFlags
  std::vector<Column> columns_;
  std::vector<Layout> layouts_;               // one per column
  mutable std::vector<std::uint8_t> window_;  // records as last read from the file, then the padding
  mutable std::size_t windowFirst_ = 0;       // the first record in window_
  mutable std::size_t windowCount_ = 0;       // records in window_
};

}  // namespace educa::dbf
