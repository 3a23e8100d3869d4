// SPDX-License-Identifier: GPL-3.0-or-later
// The table's header, checked against the file, and the readings of each column kind.
#include "export/dbf/DbfFile.h"

#include "base/Ascii.h"
#include "base/CheckedCast.h"
#include "export/dbf/CodePage.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unordered_set>
#include <utility>

namespace dbf {

namespace {

constexpr std::size_t kFixedHeader = 32;    // bytes before the first field descriptor
constexpr std::size_t kDescriptor = 32;     // bytes of one field descriptor
constexpr std::size_t kNameBytes = 11;      // field name, NUL-padded
constexpr std::uint8_t kTerminator = 0x0D;  // ends the field descriptors
constexpr std::uint8_t kDeletedFlag = '*';
constexpr std::uint8_t kFieldNullable = 0x02;  // Visual FoxPro field flag
constexpr std::int32_t kMillisecondsPerDay = 86'400'000;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t Le64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(Le32(p)) | static_cast<std::uint64_t>(Le32(p + 4)) << 32;
}

using educa::EqualIgnoringAsciiCase;

std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = educa::AsciiUpper(c);
  return upper;
}

bool IsBlank(std::uint8_t byte) { return byte == ' ' || byte == 0; }

// The bytes of `field` without blanks or NULs on either side.
std::span<const std::uint8_t> TrimBlanks(std::span<const std::uint8_t> field) {
  std::size_t begin = 0;           // first byte kept
  std::size_t end = field.size();  // one past the last byte kept
  while (begin < end && IsBlank(field[begin])) ++begin;
  while (end > begin && IsBlank(field[end - 1])) --end;
  return field.subspan(begin, end - begin);
}

// Text bytes end at the first NUL; what follows it is not read.
std::span<const std::uint8_t> UpToNul(std::span<const std::uint8_t> bytes) {
  // Most columns are a few bytes wide: a plain loop beats a library call there.
  if (bytes.size() <= 16) {
    std::size_t length = 0;  // bytes before the first NUL
    while (length < bytes.size() && bytes[length] != 0) ++length;
    return bytes.first(length);
  }
  const void* nul = std::memchr(bytes.data(), 0, bytes.size());
  if (nul == nullptr) return bytes;
  return bytes.first(static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - bytes.data()));
}

ColumnKind KindOf(char type, bool visualFoxPro) {
  switch (type) {
    case 'C':
      return ColumnKind::Character;
    case 'N':
      return ColumnKind::Numeric;
    case 'F':
      return ColumnKind::Float;
    case 'L':
      return ColumnKind::Logical;
    case 'D':
      return ColumnKind::Date;
    case 'M':
      return ColumnKind::Memo;
    case 'I':
      return ColumnKind::Integer;
    case 'B':
      return visualFoxPro ? ColumnKind::Double : ColumnKind::BinaryMemo;
    case 'Y':
      return ColumnKind::Currency;
    case 'T':
      return ColumnKind::DateTime;
    case 'V':
      return visualFoxPro ? ColumnKind::Varchar : ColumnKind::Unknown;
    case 'Q':
      return ColumnKind::Varbinary;
    case 'W':
      return ColumnKind::Blob;
    case 'G':
      return ColumnKind::General;
    default:
      return ColumnKind::Unknown;
  }
}

// Numbers as dBase writes them: blanks around, a sign, digits with one point, an exponent.
// Anything else ("*****" for an overflow, "1,5", "inf") has no reading.
std::optional<double> ParseNumber(std::span<const std::uint8_t> field) {
  const std::span<const std::uint8_t> text = TrimBlanks(field);
  if (text.empty()) return std::nullopt;
  const char* const begin = reinterpret_cast<const char*>(text.data());
  const char* const end = begin + text.size();
  const char* p = begin;
  if (*p == '+' || *p == '-') ++p;
  std::size_t digits = 0;  // digits before the exponent
  while (p != end && *p >= '0' && *p <= '9') ++p, ++digits;
  if (p != end && *p == '.') {
    ++p;
    while (p != end && *p >= '0' && *p <= '9') ++p, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    const char* const exponent = p;
    while (p != end && *p >= '0' && *p <= '9') ++p;
    if (p == exponent) return std::nullopt;
  }
  if (p != end) return std::nullopt;
  double number = 0;
  const char* const start = *begin == '+' ? begin + 1 : begin;  // from_chars takes no '+'
  const auto [last, error] = std::from_chars(start, end, number);
  if (error != std::errc() || last != end) return std::nullopt;
  return number;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsRealDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

int Digits(const std::uint8_t* p, std::size_t count) {
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) value = value * 10 + (p[i] - '0');
  return value;
}

}  // namespace

DbfFile::DbfFile(std::string path, platform::InputFile bytes) : path_(std::move(path)), bytes_(std::move(bytes)) {}

bool DbfFile::IsVisualFoxPro() const { return version_ == 0x30 || version_ == 0x31 || version_ == 0x32; }

bool DbfFile::IsFoxPro() const { return IsVisualFoxPro() || version_ == 0xF5 || version_ == 0xFB; }

bool DbfFile::NeedsMemo() const {
  return std::any_of(columns_.begin(), columns_.end(), [](const Column& c) { return c.kind == ColumnKind::Memo; });
}

MemoFormat DbfFile::ExpectedMemoFormat() const { return IsFoxPro() ? MemoFormat::FoxPro : MemoFormat::DBase; }

bool DbfFile::DBaseIVMemo() const {
  // Bit 3 marks a dBase IV memo (0x8B, 0xCB, 0x8E, 0x7B); level 4 is dBase 7 (0x04, 0x8C).
  return !IsFoxPro() && ((version_ & 0x08) != 0 || (version_ & 0x07) == 0x04);
}

void DbfFile::ParseHeader() {
  const std::uint64_t fileSize = bytes_.Size();
  if (fileSize == 0) throw DbfError::Damaged(path_, "el archivo está vacío");
  if (fileSize < kFixedHeader) {
    throw DbfError::Damaged(
        path_, "el archivo sólo tiene " + std::to_string(fileSize) + " bytes, menos que los 32 de la cabecera");
  }
  std::vector<std::uint8_t> header(kFixedHeader);  // the fixed part, then the whole header
  ReadHeader(header);
  const std::size_t headerLength = Le16(header.data() + 8);  // bytes before the first record
  if (headerLength < kFixedHeader) {
    throw DbfError::Damaged(
        path_, "la cabecera anuncia " + std::to_string(headerLength) + " bytes, menos que los 32 de su parte fija", 8);
  }
  if (headerLength > fileSize) {
    throw DbfError::Damaged(path_,
                            "la cabecera anuncia " + std::to_string(headerLength) +
                                " bytes, pero el archivo sólo tiene " + std::to_string(fileSize),
                            8);
  }
  header.resize(headerLength);
  ReadHeader(header);
  const std::uint8_t* const data = header.data();
  version_ = data[0];
  languageDriver_ = data[29];
  codePage_ = CodePageForDriver(languageDriver_);
  decoder_ = CodePageDecoder::For(codePage_);
  const std::uint32_t promised = Le32(data + 4);     // records the header announces
  const std::size_t recordLength = Le16(data + 10);  // bytes per record, deletion flag included

  const bool visualFoxPro = IsVisualFoxPro();
  const CodePageDecoder* const nameDecoder = decoder_ != nullptr ? decoder_ : CodePageDecoder::For(1252);
  std::vector<std::string> names;
  std::uint64_t fieldBytes = 0;  // sum of the field lengths, _NullFlags included
  int bits = 0;                  // _NullFlags bits the fields use
  bool nullFlagsFound = false;
  for (std::size_t at = kFixedHeader; at < headerLength && data[at] != kTerminator; at += kDescriptor) {
    // `at`: this descriptor's first byte, below headerLength <= file size.
    if (headerLength - at < kDescriptor) {
      throw DbfError::Damaged(path_,
                              "la descripción del campo " + std::to_string(names.size() + 1) +
                                  " no cabe en la cabecera de " + std::to_string(headerLength) + " bytes",
                              at);
    }
    const std::uint8_t* const descriptor = data + at;
    const std::span<const std::uint8_t> rawName =
        UpToNul(std::span<const std::uint8_t>(descriptor, kNameBytes));  // name bytes before any NUL
    std::size_t nameLength = rawName.size();                             // without trailing blanks
    while (nameLength > 0 && rawName[nameLength - 1] == ' ') --nameLength;
    std::string name;
    if (nameDecoder != nullptr) {
      name.resize(nameLength * CodePageDecoder::kMaxUtf8PerByte);
      name.resize(nameDecoder->Decode(rawName.first(nameLength), name.data()));
    } else {
      name.assign(reinterpret_cast<const char*>(rawName.data()), nameLength);
    }
    const char type = static_cast<char>(descriptor[11]);
    std::uint32_t length = descriptor[16];  // bytes in the record
    std::uint8_t decimals = descriptor[17];
    const std::uint8_t flags = visualFoxPro ? descriptor[18] : 0;
    if (type == 'C' && !visualFoxPro) {
      // Clipper and FoxBASE store long character columns' high byte where the decimals go.
      length += static_cast<std::uint32_t>(decimals) << 8;
      decimals = 0;
    }
    if (length == 0) {
      throw DbfError::Damaged(path_, "el campo '" + name + "' tiene longitud 0", at + 16);
    }
    const auto offset = educa::checked_cast<std::uint32_t>(fieldBytes);  // this field's start in the record
    fieldBytes += length;
    if (visualFoxPro && type == '0') {
      // The hidden system column: null bits and varchar lengths, not listed among the columns.
      if (!nullFlagsFound || EqualIgnoringAsciiCase(name, "_NullFlags")) {
        nullFlagsOffset_ = offset;
        nullFlagsLength_ = length;
        nullFlagsFound = true;
      }
      continue;
    }
    Layout layout;
    const ColumnKind kind = KindOf(type, visualFoxPro);
    if (kind == ColumnKind::Varchar || (visualFoxPro && kind == ColumnKind::Varbinary)) layout.lengthBit = bits++;
    const bool nullable = (flags & kFieldNullable) != 0;
    if (nullable) layout.nullBit = bits++;
    layout.binaryPointer = kind == ColumnKind::Memo && length == 4;
    columns_.push_back(Column{std::string(), type, kind, offset, length, decimals, nullable});
    layouts_.push_back(layout);
    names.push_back(std::move(name));
  }

  if (columns_.empty()) throw DbfError::Damaged(path_, "no tiene ningún campo", kFixedHeader);
  if (recordLength != fieldBytes + 1) {
    throw DbfError::Damaged(path_,
                            "la cabecera anuncia registros de " + std::to_string(recordLength) +
                                " bytes, pero sus campos ocupan " + std::to_string(fieldBytes + 1),
                            10);
  }
  if (bits > 0) {
    if (!nullFlagsFound) {
      throw DbfError::Damaged(path_, "le falta el campo _NullFlags que piden sus campos nulos o variables");
    }
    if (static_cast<std::uint64_t>(bits) > std::uint64_t{nullFlagsLength_} * 8) {
      throw DbfError::Damaged(path_, "el campo _NullFlags sólo tiene sitio para " +
                                         std::to_string(std::uint64_t{nullFlagsLength_} * 8) +
                                         " marcas, pero sus campos piden " + std::to_string(bits));
    }
  }
  const std::uint64_t fit = (fileSize - headerLength) / recordLength;  // whole records after the header
  if (promised > fit) {
    throw DbfError::Damaged(path_,
                            "la cabecera anuncia " + std::to_string(promised) + " registros de " +
                                std::to_string(recordLength) + " bytes, pero el archivo sólo tiene sitio para " +
                                std::to_string(fit),
                            4);
  }
  headerLength_ = headerLength;
  recordLength_ = recordLength;
  recordCount_ = educa::checked_cast<std::size_t>(promised);

  // Duplicate names: the second is NAME_1, the third NAME_2, skipping names the file already has.
  std::unordered_set<std::string> taken;  // upper-case names in use
  for (const std::string& name : names) taken.insert(AsciiUpper(name));
  std::unordered_set<std::string> seen;  // upper-case names given so far
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string name = std::move(names[i]);
    if (!seen.insert(AsciiUpper(name)).second) {
      for (int suffix = 1;; ++suffix) {
        std::string candidate = name + "_" + std::to_string(suffix);
        if (taken.insert(AsciiUpper(candidate)).second) {
          name = std::move(candidate);
          seen.insert(AsciiUpper(name));
          break;
        }
      }
    }
    columns_[i].name = std::move(name);
  }
}

void DbfFile::ReadHeader(std::span<std::uint8_t> header) const {
  const platform::InputFile::Read read = bytes_.ReadAt(0, header);
  if (read.bytes < header.size()) throw DbfError::ReadFailed(path_, read.error);
}

namespace {

// The memo file's name for `table`: its base name with `extension`, written in the case of the
// table's own extension (ASIG.DBF -> ASIG.FPT, asig.dbf -> asig.fpt).
std::string MemoNameFor(const std::filesystem::path& table, std::string_view extension) {
  const std::string tableExtension = table.extension().string();
  const bool lower = !tableExtension.empty() && std::all_of(tableExtension.begin() + 1, tableExtension.end(),
                                                            [](char c) { return c >= 'a' && c <= 'z'; });
  return table.stem().string() + (lower ? educa::AsciiLowered(extension) : std::string(extension));
}

std::string JoinFolder(const std::filesystem::path& folder, const std::string& name) {
  return folder.empty() ? name : (folder / name).string();
}

MemoFormat FormatOfExtension(std::string_view extension) {
  return EqualIgnoringAsciiCase(extension, ".FPT") ? MemoFormat::FoxPro : MemoFormat::DBase;
}

}  // namespace

DbfFile DbfFile::Open(const std::string& path) {
  platform::InputFile::Result opened = platform::InputFile::Open(path);
  if (opened.notRegularFile) throw DbfError::OpenFailed(path, "no es un archivo normal");
  if (opened.error != 0) throw DbfError::OpenFailed(path, opened.error);
  DbfFile table(path, std::move(opened.file));
  table.ParseHeader();
  if (!table.NeedsMemo()) return table;

  // The memo file beside the table: .FPT first for FoxPro tables, .DBT first for the others,
  // its name matched without regard to case (Asig.DBF finds ASIG.FPT).
  const std::filesystem::path tablePath(path);
  const std::filesystem::path folder = tablePath.parent_path();
  const bool foxPro = table.IsFoxPro();
  const std::string_view extensions[] = {foxPro ? ".FPT" : ".DBT", foxPro ? ".DBT" : ".FPT"};
  std::optional<std::vector<std::string>> entries;  // names in the table's folder, listed once if needed
  for (const std::string_view extension : extensions) {
    std::string memoPath = JoinFolder(folder, MemoNameFor(tablePath, extension));
    platform::InputFile::Result memo = platform::InputFile::Open(memoPath);
    if (memo.error == ENOENT) {
      if (!entries) {
        entries.emplace();
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
             it.increment(error)) {
          entries->push_back(it->path().filename().string());
        }
        std::sort(entries->begin(), entries->end());
      }
      const std::string wanted = MemoNameFor(tablePath, extension);
      const auto match = std::find_if(entries->begin(), entries->end(),
                                      [&](const std::string& entry) { return EqualIgnoringAsciiCase(entry, wanted); });
      if (match == entries->end()) continue;
      memoPath = JoinFolder(folder, *match);
      memo = platform::InputFile::Open(memoPath);
    }
    const MemoFormat format = FormatOfExtension(extension);
    if (memo.error != 0) {
      table.AttachMemo(MemoFile(std::move(memoPath), format, memo.error));
    } else {
      table.AttachMemo(MemoFile(std::move(memoPath), std::move(memo.file), format, table.DBaseIVMemo()));
    }
    return table;
  }
  table.AttachMemo(
      MemoFile(JoinFolder(folder, MemoNameFor(tablePath, extensions[0])), table.ExpectedMemoFormat(), ENOENT));
  return table;
}

DbfFile DbfFile::FromMemory(std::span<const std::uint8_t> table, std::span<const std::uint8_t> memo,
                            std::string displayName) {
  DbfFile file(std::move(displayName), platform::InputFile::Copy(table));
  file.ParseHeader();
  if (!file.NeedsMemo()) return file;
  const MemoFormat format = file.ExpectedMemoFormat();
  const std::filesystem::path tablePath(file.path_);
  std::string memoPath =
      JoinFolder(tablePath.parent_path(), MemoNameFor(tablePath, format == MemoFormat::FoxPro ? ".FPT" : ".DBT"));
  if (memo.empty()) {
    file.AttachMemo(MemoFile(std::move(memoPath), format, ENOENT));
  } else {
    file.AttachMemo(MemoFile(std::move(memoPath), platform::InputFile::Copy(memo), format, file.DBaseIVMemo()));
  }
  return file;
}

std::optional<std::size_t> DbfFile::FindColumn(std::string_view name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (EqualIgnoringAsciiCase(columns_[i].name, name)) return i;
  }
  return std::nullopt;
}

const std::uint8_t* DbfFile::Record(std::size_t record) const {
  if (record >= recordCount_) {
    throw std::out_of_range("Registro " + std::to_string(record) + " fuera de la tabla " + path_);
  }
  // A record before the window wraps round to a large difference and is read as well.
  if (record - windowFirst_ >= windowCount_) ReadRecordsFrom(record);
  return window_.data() + (record - windowFirst_) * recordLength_;
}

void DbfFile::ReadRecordsFrom(std::size_t record) const {
  // A few hundred kilobytes a read: few enough calls that reading costs no more than mapping,
  // and a table of any size takes the same memory.
  constexpr std::size_t kWindowBytes = 256 * 1024;
  const std::size_t count = std::min(recordCount_ - record, std::max<std::size_t>(1, kWindowBytes / recordLength_));
  windowCount_ = 0;  // nothing valid until the read completes
  window_.resize(count * recordLength_);
  const platform::InputFile::Read read =
      bytes_.ReadAt(headerLength_ + std::uint64_t{record} * recordLength_, window_);
  // The header promised these records and the file held them when it was opened: fewer bytes
  // now mean another program has cut the table meanwhile.
  if (read.bytes < window_.size()) throw DbfError::ReadFailed(path_, read.error);
  windowFirst_ = record;
  windowCount_ = count;
}

std::span<const std::uint8_t> DbfFile::RecordBytes(std::size_t record) const { return {Record(record), recordLength_}; }

bool DbfFile::ReadsAsciiAsStored(std::size_t column) const {
  return column < columns_.size() && columns_[column].kind == ColumnKind::Character && layouts_[column].nullBit < 0 &&
         decoder_ != nullptr && decoder_->AsciiIsIdentity();
}

bool DbfFile::IsDeleted(std::size_t record) const { return Record(record)[0] == kDeletedFlag; }

std::optional<std::size_t> DbfFile::NextLiveRecord(std::size_t from) const {
  for (std::size_t record = from; record < recordCount_; ++record) {
    if (!IsDeleted(record)) return record;
  }
  return std::nullopt;
}

bool DbfFile::Bit(const std::uint8_t* record, int bit) const {
  assert(bit >= 0 && static_cast<std::uint32_t>(bit) < nullFlagsLength_ * 8);
  const auto index = static_cast<std::size_t>(bit);  // checked against _NullFlags at open
  return (record[1 + nullFlagsOffset_ + index / 8] >> (index % 8) & 1) != 0;
}

void DbfFile::FailUnreadable(const Column& column, std::string_view why) const {
  throw DbfError::Unreadable(path_, column.name, column.type, why);
}

std::string_view DbfFile::DecodeText(std::span<const std::uint8_t> bytes, std::string& scratch) const {
  if (bytes.empty()) return {};
  if (decoder_ == nullptr) {
    if (codePage_ == 0) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", languageDriver_);
      throw DbfError::UnsupportedCodePage(
          path_, std::string("declara un juego de caracteres desconocido (controlador de idioma ") + code + ")");
    }
    throw DbfError::UnsupportedCodePage(
        path_, "usa la página de códigos " + std::to_string(codePage_) + ", que este programa no sabe leer");
  }
  if (decoder_->AsciiIsIdentity() &&
      std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte < 0x80; })) {
    // Plain ASCII reads in place, from the record or memo as read.
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
  scratch.resize(bytes.size() * CodePageDecoder::kMaxUtf8PerByte);  // no allocation once large enough
  scratch.resize(decoder_->Decode(bytes, scratch.data()));
  return scratch;
}

Value DbfFile::ReadMemo(std::size_t record, std::size_t column, std::span<const std::uint8_t> field,
                        std::string& scratch) const {
  const Column& c = columns_[column];
  Value value;
  std::uint64_t block = 0;  // memo block number, 0 for none
  if (layouts_[column].binaryPointer) {
    block = Le32(field.data());
  } else {
    const std::span<const std::uint8_t> digits = TrimBlanks(field);  // the pointer's digits
    for (const std::uint8_t digit : digits) {
      if (digit < '0' || digit > '9' || block > (UINT64_MAX - 9) / 10) {
        throw DbfError::Damaged(path_,
                                "el campo '" + c.name + "' del registro " + std::to_string(record + 1) +
                                    " no tiene un número de bloque de memo válido",
                                headerLength_ + record * recordLength_ + 1 + c.offset);
      }
      block = block * 10 + (digit - '0');
    }
  }
  if (block == 0) return value;
  const std::span<const std::uint8_t> memo = memo_.Read(block, MemoRequest{path_, c.name, record});
  value.kind = Value::Kind::Text;
  value.text = DecodeText(UpToNul(memo), scratch);
  return value;
}

Value DbfFile::Read(std::size_t record, std::size_t column, std::string& scratch) const {
  const std::uint8_t* const bytes = Record(record);
  if (column >= columns_.size()) {
    throw std::out_of_range("Campo " + std::to_string(column) + " fuera de la tabla " + path_);
  }
  const Column& c = columns_[column];
  const Layout& layout = layouts_[column];
  const std::span<const std::uint8_t> field(bytes + 1 + c.offset, c.length);
  const auto requireLength = [&](std::uint32_t expected) {
    if (c.length != expected) {
      FailUnreadable(c, "mide " + std::to_string(c.length) + " bytes en lugar de " + std::to_string(expected));
    }
  };
  switch (c.kind) {
    case ColumnKind::Varbinary:
    case ColumnKind::Blob:
    case ColumnKind::General:
    case ColumnKind::BinaryMemo:
    case ColumnKind::Unknown:
      FailUnreadable(c);
    case ColumnKind::Integer:
      requireLength(4);
      break;
    case ColumnKind::Double:
    case ColumnKind::Currency:
    case ColumnKind::DateTime:
      requireLength(8);
      break;
    default:
      break;
  }

  Value value;
  if (layout.nullBit >= 0 && Bit(bytes, layout.nullBit)) return value;
  switch (c.kind) {
    case ColumnKind::Character: {
      std::span<const std::uint8_t> text = UpToNul(field);  // the stored bytes
      std::size_t length = text.size();                     // without trailing blanks
      while (length > 0 && text[length - 1] == ' ') --length;
      value.kind = Value::Kind::Text;
      value.text = DecodeText(text.first(length), scratch);
      return value;
    }
    case ColumnKind::Varchar: {
      std::span<const std::uint8_t> text = field;  // the whole width unless the length bit is set
      if (layout.lengthBit >= 0 && Bit(bytes, layout.lengthBit)) {
        const std::uint8_t length = field.back();  // bytes held, stored in the last byte
        if (length >= field.size()) {
          throw DbfError::Damaged(path_,
                                  "el campo '" + c.name + "' del registro " + std::to_string(record + 1) +
                                      " dice tener " + std::to_string(length) + " bytes, pero sólo le caben " +
                                      std::to_string(field.size() - 1),
                                  headerLength_ + record * recordLength_ + 1 + c.offset + c.length - 1);
        }
        text = field.first(length);
      }
      value.kind = Value::Kind::Text;
      value.text = DecodeText(UpToNul(text), scratch);
      return value;
    }
    case ColumnKind::Numeric:
    case ColumnKind::Float:
      if (const std::optional<double> number = ParseNumber(field)) {
        value.kind = Value::Kind::Number;
        value.number = *number;
      }
      return value;
    case ColumnKind::Logical:
      switch (field[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
          value.kind = Value::Kind::Logical;
          value.logical = true;
          break;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
          value.kind = Value::Kind::Logical;
          value.logical = false;
          break;
        default:
          break;  // '?', blank or anything else: no value
      }
      return value;
    case ColumnKind::Date: {
      if (field.size() < 8) return value;
      const std::uint8_t* const d = field.data();
      if (!std::all_of(d, d + 8, [](std::uint8_t b) { return b >= '0' && b <= '9'; })) return value;
      const int year = Digits(d, 4), month = Digits(d + 4, 2), day = Digits(d + 6, 2);
      if (!IsRealDate(year, month, day)) return value;
      value.kind = Value::Kind::Date;
      value.year = year;
      value.month = month;
      value.day = day;
      return value;
    }
    case ColumnKind::Memo:
      return ReadMemo(record, column, field, scratch);
    case ColumnKind::Integer:
      value.kind = Value::Kind::Integer;
      value.integer = std::bit_cast<std::int32_t>(Le32(field.data()));
      return value;
    case ColumnKind::Double: {
      const auto number = std::bit_cast<double>(Le64(field.data()));  // IEEE, little-endian
      if (!std::isfinite(number)) return value;                       // FoxPro writes no NaN or infinity
      value.kind = Value::Kind::Number;
      value.number = number;
      return value;
    }
    case ColumnKind::Currency:
      value.kind = Value::Kind::Currency;
      value.integer = std::bit_cast<std::int64_t>(Le64(field.data()));
      return value;
    case ColumnKind::DateTime: {
      const auto julianDay = std::bit_cast<std::int32_t>(Le32(field.data()));         // days since 4713 BC
      const auto milliseconds = std::bit_cast<std::int32_t>(Le32(field.data() + 4));  // since midnight
      if (julianDay <= 0 || milliseconds < 0 || milliseconds >= kMillisecondsPerDay) return value;
      // Julian day number to the Gregorian calendar (Fliegel and Van Flandern).
      std::int64_t l = std::int64_t{julianDay} + 68569;
      const std::int64_t n = 4 * l / 146097;
      l -= (146097 * n + 3) / 4;
      const std::int64_t i = 4000 * (l + 1) / 1461001;
      l = l - 1461 * i / 4 + 31;
      const std::int64_t j = 80 * l / 2447;
      const std::int64_t day = l - 2447 * j / 80;
      l = j / 11;
      const std::int64_t month = j + 2 - 12 * l;
      const std::int64_t year = 100 * (n - 49) + i + l;
      if (year < 1 || year > 9999) return value;
      value.kind = Value::Kind::DateTime;
      value.year = educa::checked_cast<int>(year);
      value.month = educa::checked_cast<int>(month);
      value.day = educa::checked_cast<int>(day);
      value.millisecondsOfDay = milliseconds;
      return value;
    }
    case ColumnKind::Varbinary:
    case ColumnKind::Blob:
    case ColumnKind::General:
    case ColumnKind::BinaryMemo:
    case ColumnKind::Unknown:
      break;
  }
  FailUnreadable(c);
}

}  // namespace dbf
