// SPDX-License-Identifier: GPL-3.0-or-later
// One source table of the export: its settings, its open file, its current record and fields.
#include "export/SourceTable.h"

#include "base/Ascii.h"
#include "export/ValueText.h"
#include "platform/InputFile.h"

#include <stdexcept>

namespace educa {

namespace {

// Compares only the last `end.size()` bytes, ignoring ASCII case, so "ALUMNOS.dbf" ends with
// ".DBF"; a text shorter than the ending is false before substr could be asked for more than it
// holds.
bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  return EqualIgnoringAsciiCase(text.substr(text.size() - end.size()), end);
}

}  // namespace

// A separator is added only when the folder is non-empty and does not already end in '/' or '\\':
// "datos" and "X.DBF" give "datos/X.DBF", "datos\\" gives "datos\\X.DBF", and an empty folder
// gives the bare name.
std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += name;
  return path;
}

SourceTable::SourceTable(std::string name, std::string tableName, TableType type, bool readOnly,
                         std::string databaseName)
    : name_(std::move(name)),
      tableName_(std::move(tableName)),
      type_(type),
      readOnly_(readOnly),
      databaseName_(std::move(databaseName)) {}

// Every error of the table starts with the component's name and ": ", so File() and Read() can
// rely on this never returning.
void SourceTable::Fail(const std::string& message) const { throw std::runtime_error(name_ + ": " + message); }

// The equal case returns before the Active check, so setting the same folder on an open table is
// no error.
void SourceTable::SetDatabaseName(const std::string& folder) {
  if (folder == databaseName_) return;
  if (Active()) Fail("No se puede realizar esta operación en una fuente de datos abierta");
  databaseName_ = folder;
}

std::string SourceTable::FileName() const {
  // A name without an extension is a dBase file name.
  const bool hasExtension = tableName_.find('.') != std::string::npos;
  // Any dot counts as an extension, so "ALUMNOS" becomes "ALUMNOS.DBF" while "A.B" stays as it is.
  return hasExtension ? tableName_ : tableName_ + ".DBF";
}

std::vector<std::string> SourceTable::InputFiles() const {
  const std::string fileName = FileName();
  // FileName always holds a dot, so rfind finds one: "ALUMNOS.DBF" gives the base "ALUMNOS", hence
  // ALUMNOS.DBT and ALUMNOS.FPT, resolved whether they exist or not.
  const std::string base = fileName.substr(0, fileName.rfind('.'));
  return {resolver_(databaseName_, fileName), resolver_(databaseName_, base + ".DBT"),
          resolver_(databaseName_, base + ".FPT")};
}

void SourceTable::SetActive(bool active) {
  // An open table is not reopened, so its current record and Eof stay as they were.
  if (active == Active()) return;
  if (!active) {
    // path_ and openedType_ are kept, so FilePath and OpenedType still report the last opening.
    file_.reset();
    record_.reset();
    eof_ = true;
    return;
  }
  const std::string fileName = FileName();
  // Resolved at each opening, so a folder or resolver set while closed takes effect.
  path_ = resolver_(databaseName_, fileName);

  // Without a stored type a .DBF file is a FoxPro table when its memo or index file of the
  // FoxPro kind lies beside it.
  openedType_ = type_ == TableType::Unset ? TableType::DBase : type_;
  // Only a name ending in .DBF with no stored type is probed; size() - 4 drops ".DBF", and either
  // neighbour existing makes it FoxPro.
  if (type_ == TableType::Unset && EndsWithIgnoringCase(fileName, ".DBF")) {
    const std::string base = fileName.substr(0, fileName.size() - 4);
    for (const char* extension : {".FPT", ".CDX"}) {
      if (platform::IsExistingFile(resolver_(databaseName_, base + extension))) openedType_ = TableType::FoxPro;
    }
  }
  // Read-only or not, nothing is ever written: the file is opened for reading, shared.
  file_.emplace(dbf::DbfFile::Open(path_));
  // A fresh file has no current record until First.
  record_.reset();
  eof_ = true;
}

const dbf::DbfFile& SourceTable::File() const {
  if (!file_) Fail("No se puede realizar esta operación en una fuente de datos cerrada");
  return *file_;
}

void SourceTable::First() {
  // An empty table, or one whose every record is deleted, is Eof right after First.
  record_ = File().NextLiveRecord(0);
  eof_ = !record_.has_value();
}

void SourceTable::Next() {
  const dbf::DbfFile& file = File();
  // Without a current record Next does not restart: the record stays empty and Eof stays true.
  if (record_) record_ = file.NextLiveRecord(*record_ + 1);
  eof_ = !record_.has_value();
}

std::size_t SourceTable::ColumnIndex(std::string_view name) const {
  const auto column = File().FindColumn(name);
  if (!column) Fail("No se encuentra el campo '" + std::string(name) + "'");
  return *column;
}

Field SourceTable::FieldByName(std::string_view name) const { return Field(*this, ColumnIndex(name)); }

// A closed table is reported before a missing record; scratch_ is reused as the decoding buffer by
// each read.
dbf::Value SourceTable::Read(std::size_t column) const {
  const dbf::DbfFile& file = File();
  if (!record_) Fail("No hay registro actual");
  return file.Read(*record_, column, scratch_);
}

std::span<const std::uint8_t> SourceTable::RecordBytes() const {
  const dbf::DbfFile& file = File();
  if (!record_) Fail("No hay registro actual");
  return file.RecordBytes(*record_);
}

const std::string& Field::Name() const { return table_->File().Columns()[column_].name; }

std::string_view Field::Text() const {
  // The number, date and time cases build their text in the table's one text_ buffer, so the next
  // such read overwrites what an earlier view shows.
  const dbf::Value value = table_->Read(column_);
  std::string& text = table_->text_;
  const RegionalSettings& settings = table_->settings_;
  switch (value.kind) {
    case dbf::Value::Kind::Null:
      return {};
    case dbf::Value::Kind::Text:
      return value.text;
    case dbf::Value::Kind::Number:
      text.clear();
      AppendFloatText(value.number, settings, text);
      return text;
    case dbf::Value::Kind::Integer:
      text.clear();
      AppendIntegerText(value.integer, text);
      return text;
    case dbf::Value::Kind::Currency:
      text.clear();
      // Currency is a whole number of ten-thousandths: 15000 reads as 1.5.
      AppendFloatText(static_cast<double>(value.integer) / 10000.0, settings, text);
      return text;
    case dbf::Value::Kind::Logical:
      return value.logical ? "Verdadero" : "Falso";
    case dbf::Value::Kind::Date:
      text = DateText(value.year, value.month, value.day, settings);
      return text;
    case dbf::Value::Kind::DateTime: {
      text = DateText(value.year, value.month, value.day, settings);
      // Midnight is a date alone.
      if (const std::int32_t seconds = value.millisecondsOfDay / 1000; seconds != 0) {
        text += ' ';
        text += TimeText(seconds / 3600, seconds / 60 % 60, seconds % 60, settings);
      }
      return text;
    }
  }
  return {};
}

std::string Field::AsString() const { return std::string(Text()); }

std::int32_t Field::AsInteger() const {
  const dbf::Column& column = table_->File().Columns()[column_];
  const auto notInteger = [&]() -> std::runtime_error {
    return std::runtime_error("No se puede acceder el campo '" + column.name + "' como tipo Integer");
  };
  // The column's kind is checked first, so a logical or date column is an error even when its
  // value is empty; character text goes through WholeFromText, which rejects blank text.
  switch (column.kind) {
    case dbf::ColumnKind::Character:
    case dbf::ColumnKind::Varchar:
      return WholeFromText(Text());
    case dbf::ColumnKind::Numeric:
    case dbf::ColumnKind::Float:
    case dbf::ColumnKind::Double:
    case dbf::ColumnKind::Integer:
    case dbf::ColumnKind::Currency:
      break;
    default:
      throw notInteger();
  }
  const dbf::Value value = table_->Read(column_);
  switch (value.kind) {
    case dbf::Value::Kind::Null:
      // An empty numeric value reads as 0.
      return 0;
    case dbf::Value::Kind::Number:
      return WholeFromFloat(value.number);
    case dbf::Value::Kind::Currency:
      return WholeFromFloat(static_cast<double>(value.integer) / 10000.0);
    case dbf::Value::Kind::Integer:
      // A 64-bit value outside the 32-bit range fails with its decimal text, e.g. '3000000000'.
      if (value.integer < INT32_MIN || value.integer > INT32_MAX) {
        std::string text;
        AppendIntegerText(value.integer, text);
        throw ConversionError(text);
      }
      return static_cast<std::int32_t>(value.integer);
    default:
      // A numeric column whose value comes back as any other kind gives the same error as a
      // logical column.
      throw notInteger();
  }
}

}  // namespace educa
