// SPDX-License-Identifier: GPL-3.0-or-later
// One source table of the export: its settings, its open file, its current record and fields.
#pragma once

#include "base/RegionalSettings.h"
#include "export/dbf/DbfFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace educa {

// How a table's file is read: as its component stores it, or decided from the file's name.
enum class TableType { Unset, DBase, FoxPro };

// Finds the file `name` in `folder` on disk. The default joins the two with a separator.
using FileResolver = std::function<std::string(std::string_view folder, std::string_view name)>;
std::string JoinPath(std::string_view folder, std::string_view name);

class SourceTable;

// One column of a table's current record, looked up by name.
class Field {
 public:
  // The text reading: character and memo text as stored less its trailing blanks, numbers in
  // the number text, "Verdadero" or "Falso", dates in the short date pattern; empty for a
  // column with no value.
  std::string AsString() const;
  // The same text, valid until the table reads its next value.
  std::string_view Text() const;
  // The whole-number reading: numbers to the nearest whole (halves to even, no value is 0),
  // character text by WholeFromText; logical, date and memo columns are an error.
  std::int32_t AsInteger() const;
  const std::string& Name() const;

 private:
  friend class SourceTable;
  Field(const SourceTable& table, std::size_t column) : table_(&table), column_(column) {}
  const SourceTable* table_;
  std::size_t column_;
};

class SourceTable {
 public:
  // `name` is the component's name, which errors start with.
  SourceTable(std::string name, std::string tableName, TableType type, bool readOnly, std::string databaseName = {});

  const std::string& Name() const { return name_; }
  const std::string& TableName() const { return tableName_; }
  TableType StoredType() const { return type_; }
  bool ReadOnly() const { return readOnly_; }

  // The folder of the table's file. Setting the value it holds changes nothing; another value
  // can be set only while the table is closed.
  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(const std::string& folder);

  // How folders and file names are found on disk, and the formats of dates and numbers.
  void SetFileResolver(FileResolver resolver) { resolver_ = std::move(resolver); }
  void SetRegionalSettings(const RegionalSettings& settings) { settings_ = settings; }

  // Opening resolves the file and takes the columns from it; opening an open table changes
  // nothing. Closing releases the file and drops the columns; the settings stay.
  bool Active() const { return file_.has_value(); }
  void SetActive(bool active);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }

  // The file and the kind it was last opened as.
  const std::string& FilePath() const { return path_; }

  // The files opening would read, as they are found now: the table's file, then the memo files
  // that may stand beside it (the same base name with .DBT and with .FPT).
  std::vector<std::string> InputFiles() const;
  TableType OpenedType() const { return openedType_; }

  // Natural order, records marked deleted left out.
  void First();
  void Next();
  bool Eof() const { return eof_; }

  // The column of this name, compared without regard to case; an error names the component.
  Field FieldByName(std::string_view name) const;
  // FieldByName's lookup alone, for a caller that reads the same column record after record.
  std::size_t ColumnIndex(std::string_view name) const;
  Field FieldAt(std::size_t column) const { return Field(*this, column); }

  // For a reader that takes character text straight from the record's bytes where the file
  // allows it (dbf::DbfFile::ReadsAsciiAsStored): the current record's bytes, and the columns.
  std::span<const std::uint8_t> RecordBytes() const;
  bool ReadsAsciiAsStored(std::size_t column) const { return File().ReadsAsciiAsStored(column); }
  const dbf::Column& ColumnAt(std::size_t column) const { return File().Columns().at(column); }

 private:
  friend class Field;
  dbf::Value Read(std::size_t column) const;
  const dbf::DbfFile& File() const;
  [[noreturn]] void Fail(const std::string& message) const;
  std::string FileName() const;

  std::string name_;
  std::string tableName_;
  TableType type_;
  bool readOnly_;
  std::string databaseName_;
  FileResolver resolver_ = JoinPath;
  RegionalSettings settings_;

  std::optional<dbf::DbfFile> file_;
  std::string path_;
  TableType openedType_ = TableType::Unset;
  std::optional<std::size_t> record_;
  bool eof_ = true;
  mutable std::string scratch_;  // the reader's decoding buffer
  mutable std::string text_;     // the text of the last value read
};

}  // namespace educa
