// SPDX-License-Identifier: GPL-3.0-or-later
// The table's header, checked against the file, and the readings of each column kind.
#include "export/dbf/DbfFile.h"

#include "base/Ascii.h"
#include "base/ByteOrder.h"
#include "base/CheckedCast.h"
#include "base/ErrorText.h"
#include "export/dbf/CodePage.h"
#include "platform/DrivePath.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <unordered_set>
#include <utility>

namespace educa::dbf {

namespace {

constexpr std::size_t kFixedHeader = 32;    // bytes before the first field descriptor
constexpr std::size_t kDescriptor = 32;     // bytes of one field descriptor
constexpr std::size_t kNameBytes = 11;      // field name, NUL-padded
constexpr std::uint8_t kTerminator = 0x0D;  // ends the field descriptors
// dBase 7 (level 7, version 0x04 or 0x8C): after the 32 fixed bytes, the language driver's name
// (32 bytes) and 4 reserved; descriptors of 48 bytes: name (32), type, length, decimals...
constexpr std::size_t kDBase7FixedHeader = 68;
constexpr std::size_t kDBase7Descriptor = 48;
constexpr std::size_t kDBase7NameBytes = 32;
constexpr std::size_t kDriverName = 32;  // where dBase 7 names its language driver
constexpr std::uint8_t kDeletedFlag = '*';
constexpr std::uint8_t kFieldNullable = 0x02;  // Visual FoxPro field flag
constexpr std::int32_t kMillisecondsPerDay = 86'400'000;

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

// Bytes of a field as a message shows them: printable ASCII as itself, every other byte as
// \xNN, so that no control character of a damaged table reaches a terminal raw.
std::string ShownBytes(std::span<const std::uint8_t> bytes) {
  std::string shown;
  for (const std::uint8_t b : bytes) {
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      shown += static_cast<char>(b);
    } else {
      educa::AppendEscape(shown, "\\x", b, 2);
    }
  }
  return shown;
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

ColumnKind KindOf(char type, bool visualFoxPro, bool dBase7) {
  switch (type) {
    case '+':
      return dBase7 ? ColumnKind::Integer : ColumnKind::Unknown;
    case 'O':
      return dBase7 ? ColumnKind::Double : ColumnKind::Unknown;
    case '@':
      return dBase7 ? ColumnKind::DateTime : ColumnKind::Unknown;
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

// The code page of a dBase 7 language driver name: DBWINUS0 and DBWINWE0 are Windows ANSI, DB437US0,
// DB850WE0, DB866RU0... name their DOS page. 0 for a name no program is known to write.
int CodePageForDriverName(std::string_view name) {
  if (name.starts_with("DBWIN")) return 1252;
  if (name.size() < 5 || !name.starts_with("DB")) return 0;
  int page = 0;
  for (const char c : name.substr(2, 3)) {
    if (c < '0' || c > '9') return 0;
    page = page * 10 + (c - '0');
  }
  return CodePageDecoder::For(page) != nullptr || page == 620 ? page : 0;
}

// A julian day and milliseconds since midnight as a calendar date and time; false outside the
// years 1 to 9999.
bool FromJulianDay(std::int64_t julianDay, std::int32_t milliseconds, Value& value) {
  // Julian day number to the Gregorian calendar (Fliegel and Van Flandern).
  std::int64_t l = julianDay + 68569;
  const std::int64_t n = 4 * l / 146097;
  l -= (146097 * n + 3) / 4;
  const std::int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const std::int64_t j = 80 * l / 2447;
  const std::int64_t day = l - 2447 * j / 80;
  l = j / 11;
  const std::int64_t month = j + 2 - 12 * l;
  const std::int64_t year = 100 * (n - 49) + i + l;
  if (year < 1 || year > 9999) return false;
  value.kind = Value::Kind::DateTime;
  value.year = educa::checked_cast<int>(year);
  value.month = educa::checked_cast<int>(month);
  value.day = educa::checked_cast<int>(day);
  value.millisecondsOfDay = milliseconds;
  return true;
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

// How a header lays its parts out: dBase 7 has a fixed part and descriptors of its own sizes.
struct DbfFile::HeaderShape {
  // The shape of the header whose version byte is `version`: dBase 7's for level 7, 0x04 or 0x8C.
  explicit HeaderShape(std::uint8_t version)
      : dBase7(version == 0x04 || version == 0x8C),
        fixedHeader(dBase7 ? kDBase7FixedHeader : kFixedHeader),
        descriptorLength(dBase7 ? kDBase7Descriptor : kDescriptor),
        nameBytes(dBase7 ? kDBase7NameBytes : kNameBytes),
        typeAt(dBase7 ? 32 : 11),
        lengthAt(dBase7 ? 33 : 16) {}

  bool dBase7;
  std::size_t fixedHeader;       // bytes before the descriptors
  std::size_t descriptorLength;  // bytes of one descriptor
  std::size_t nameBytes;         // the name, NUL-padded, first in a descriptor
  std::size_t typeAt;            // the type letter in a descriptor, then length and decimals
  std::size_t lengthAt;
};

// A field descriptor as the header holds it.
struct DbfFile::Descriptor {
  std::size_t at;  // first byte in the header
  std::string name;
  char type;
  std::uint8_t length, decimals, flags;
};

namespace {

// A column's name from its descriptor's name bytes: up to a NUL, less trailing blanks, decoded
// by `decoder` when there is one.
std::string DecodeName(std::span<const std::uint8_t> bytes, const CodePageDecoder* decoder) {
  const std::span<const std::uint8_t> raw = UpToNul(bytes);
  std::size_t length = raw.size();  // without trailing blanks
  while (length > 0 && raw[length - 1] == ' ') --length;
  std::string name;
  if (decoder != nullptr) {
    name.resize(length * CodePageDecoder::kMaxUtf8PerByte);
    name.resize(decoder->Decode(raw.first(length), name.data()));
  } else {
    name.assign(reinterpret_cast<const char*>(raw.data()), length);
  }
  return name;
}

// A character column's length is its length byte, or with the decimals byte as its high byte
// (Clipper, FoxBASE, FoxPro; Excel writes decimals on short ones): whether the columns fill the
// record under the second reading, the one taken when either does.
template <class Descriptors>
bool CharacterLengthsHaveHighBytes(const Descriptors& descriptors, std::size_t recordLength) {
  const auto recordBytes = [&](bool highByte) {  // the deletion flag and every field
    std::uint64_t sum = 1;
    for (const auto& d : descriptors) sum += d.length + (highByte && d.type == 'C' ? d.decimals << 8 : 0);
    return sum;
  };
  return recordBytes(true) == recordLength || recordBytes(false) != recordLength;
}

}  // namespace

void DbfFile::ParseHeader() {
  std::vector<std::uint8_t> header = ReadFixedHeader();
  const HeaderShape shape(header[0]);
  ReadWholeHeader(header, shape);
  TakeVersionAndCodePage(header, shape.dBase7);
  const std::vector<Descriptor> descriptors = ReadDescriptors(header, shape);
  const std::uint32_t promised = educa::LoadLe32(header.data() + 4);  // records the header announces
  std::size_t recordLength = educa::LoadLe16(header.data() + 10);     // bytes per record, deletion flag included
  const auto [fieldBytes, nullBits] = TakeColumns(descriptors, recordLength, shape);

  // A table without columns that announces no records may give them 0 bytes (a shapefile
  // library writes it so): records of the deletion flag alone.
  if (columns_.empty() && fieldBytes == 0 && recordLength == 0 && promised == 0) recordLength = 1;
  if (recordLength != fieldBytes + 1) {
    throw DbfError::Damaged(path_,
                            "la cabecera anuncia registros de " + std::to_string(recordLength) +
                                " bytes, pero sus campos ocupan " + std::to_string(fieldBytes + 1),
                            10);
  }
  if (static_cast<std::uint64_t>(nullBits) > std::uint64_t{nullFlagsLength_} * 8) {
    throw DbfError::Damaged(path_, "el campo _NullFlags sólo tiene sitio para " +
                                       std::to_string(std::uint64_t{nullFlagsLength_} * 8) +
                                       " marcas, pero sus campos piden " + std::to_string(nullBits));
  }
  CheckRecordsAfterHeader(header, shape, descriptors, recordLength, promised);
  headerLength_ = header.size();
  recordLength_ = recordLength;
  recordCount_ = educa::checked_cast<std::size_t>(promised);
  NameRepeatedColumns();
}

// The 32 bytes every header starts with.
std::vector<std::uint8_t> DbfFile::ReadFixedHeader() const {
  const std::uint64_t fileSize = bytes_.Size();
  if (fileSize == 0) throw DbfError::Damaged(path_, "el archivo está vacío");
  if (fileSize < kFixedHeader) {
    throw DbfError::Damaged(
        path_, "el archivo sólo tiene " + std::to_string(fileSize) + " bytes, menos que los 32 de la cabecera");
  }
  std::vector<std::uint8_t> header(kFixedHeader);
  ReadHeader(header);
  if (header[0] == 0x02) {
    // dBase II: a header of another shape, which no program of the school writes any longer.
    throw DbfError::Unsupported(path_, "las tablas de dBase II no son compatibles con este programa");
  }
  return header;
}

// The whole header in place of its fixed part: as long as the fixed part says, checked against
// the file's size.
void DbfFile::ReadWholeHeader(std::vector<std::uint8_t>& header, const HeaderShape& shape) const {
  const std::uint64_t fileSize = bytes_.Size();
  const std::size_t headerLength = educa::LoadLe16(header.data() + 8);  // bytes before the first record
  if (headerLength < shape.fixedHeader) {
    throw DbfError::Damaged(path_,
                            "la cabecera anuncia " + std::to_string(headerLength) + " bytes, menos que los " +
                                std::to_string(shape.fixedHeader) + " de su parte fija",
                            8);
  }
  if (headerLength > fileSize) {
    throw DbfError::Damaged(path_,
                            "la cabecera anuncia " + std::to_string(headerLength) +
                                " bytes, pero el archivo sólo tiene " + std::to_string(fileSize),
                            8);
  }
  header.resize(headerLength);
  ReadHeader(header);
}

// The version, the language driver and the code page it names, and the decoder of its text.
void DbfFile::TakeVersionAndCodePage(std::span<const std::uint8_t> header, bool dBase7) {
  version_ = header[0];
  languageDriver_ = header[29];
  codePage_ = CodePageForDriver(languageDriver_);
  if (dBase7 && languageDriver_ == 0) {
    const std::span<const std::uint8_t> name = UpToNul(header.subspan(kDriverName, 32));
    driverName_.assign(name.begin(), name.end());
    if (!driverName_.empty()) codePage_ = CodePageForDriverName(driverName_);
  }
  decoder_ = CodePageDecoder::For(codePage_);
}

// The field descriptors, up to their terminator or the header's end.
std::vector<DbfFile::Descriptor> DbfFile::ReadDescriptors(std::span<const std::uint8_t> header,
                                                          const HeaderShape& shape) const {
  const bool visualFoxPro = IsVisualFoxPro();
  const CodePageDecoder* const nameDecoder = decoder_ != nullptr ? decoder_ : CodePageDecoder::For(1252);
  const std::size_t headerLength = header.size();
  std::vector<Descriptor> descriptors;
  for (std::size_t at = shape.fixedHeader; at < headerLength && header[at] != kTerminator;
       at += shape.descriptorLength) {
    // `at`: this descriptor's first byte, below headerLength <= file size.
    if (at == headerLength - 1 && !descriptors.empty()) {
      // The header's last byte: some writers end the descriptors with 0x00 or 0x0A there.
      break;
    }
    if (headerLength - at < shape.descriptorLength) {
      throw DbfError::Damaged(path_,
                              "la descripción del campo " + std::to_string(descriptors.size() + 1) +
                                  " no cabe en la cabecera de " + std::to_string(headerLength) + " bytes",
                              at);
    }
    const std::span<const std::uint8_t> descriptor = header.subspan(at, shape.descriptorLength);
    descriptors.push_back(Descriptor{at, DecodeName(descriptor.first(shape.nameBytes), nameDecoder),
                                     static_cast<char>(descriptor[shape.typeAt]), descriptor[shape.lengthAt],
                                     descriptor[shape.lengthAt + 1], visualFoxPro ? descriptor[18] : std::uint8_t{0}});
  }
  return descriptors;
}

// The columns of the descriptors, each where the one before ends, and Visual FoxPro's
// _NullFlags: what the fields take of a record, and how many of _NullFlags' bits they use.
DbfFile::FieldsTaken DbfFile::TakeColumns(const std::vector<Descriptor>& descriptors, std::size_t recordLength,
                                          const HeaderShape& shape) {
  const bool highByte = CharacterLengthsHaveHighBytes(descriptors, recordLength);
  const bool visualFoxPro = IsVisualFoxPro();
  FieldsTaken taken{0, 0};
  bool nullFlagsFound = false;
  for (const Descriptor& d : descriptors) {
    std::uint32_t length = d.length;  // bytes in the record
    std::uint8_t decimals = d.decimals;
    if (d.type == 'C' && highByte) {
      length += static_cast<std::uint32_t>(decimals) << 8;
      decimals = 0;
    }
    if (length == 0) {
      throw DbfError::Damaged(path_, "el campo '" + d.name + "' tiene longitud 0", d.at + shape.lengthAt);
    }
    const auto offset = educa::checked_cast<std::uint32_t>(taken.bytes);  // this field's start in the record
    taken.bytes += length;
    if (visualFoxPro && d.type == '0') {
      // The hidden system column: null bits and varchar lengths, not listed among the columns.
      if (!nullFlagsFound || EqualIgnoringAsciiCase(d.name, "_NullFlags")) {
        nullFlagsOffset_ = offset;
        nullFlagsLength_ = length;
        nullFlagsFound = true;
      }
      continue;
    }
    AddColumn(d, offset, length, decimals, shape.dBase7, taken.nullBits);
  }
  if (taken.nullBits > 0 && !nullFlagsFound) {
    // Columns marked nullable or variable in a table without _NullFlags (written by other tools
    // than Visual FoxPro): no value is null, and a varchar fills its column.
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      columns_[i].nullable = false;
      layouts_[i].nullBit = layouts_[i].lengthBit = -1;
    }
    taken.nullBits = 0;
  }
  return taken;
}

// The column of a descriptor, its name as stored; `nullBits`: the _NullFlags bits taken so far.
void DbfFile::AddColumn(const Descriptor& d, std::uint32_t offset, std::uint32_t length, std::uint8_t decimals,
                        bool dBase7, int& nullBits) {
  Layout layout;
  const ColumnKind kind = KindOf(d.type, IsVisualFoxPro(), dBase7);
  if (kind == ColumnKind::Varchar || (IsVisualFoxPro() && kind == ColumnKind::Varbinary)) layout.lengthBit = nullBits++;
  const bool nullable = (d.flags & kFieldNullable) != 0;
  if (nullable) layout.nullBit = nullBits++;
  layout.binaryPointer = kind == ColumnKind::Memo && length == 4;
  layout.dBase7 = dBase7;
  columns_.push_back(Column{d.name, d.type, kind, offset, length, decimals, nullable});
  layouts_.push_back(layout);
}

// The records the header promises fit in the file, and start right after the header.
void DbfFile::CheckRecordsAfterHeader(std::span<const std::uint8_t> header, const HeaderShape& shape,
                                      const std::vector<Descriptor>& descriptors, std::size_t recordLength,
                                      std::uint32_t promised) const {
  const std::size_t headerLength = header.size();
  const std::uint64_t fit = (bytes_.Size() - headerLength) / recordLength;  // whole records after the header
  if (promised > fit) {
    throw DbfError::Damaged(path_,
                            "la cabecera anuncia " + std::to_string(promised) + " registros de " +
                                std::to_string(recordLength) + " bytes, pero el archivo sólo tiene sitio para " +
                                std::to_string(fit),
                            4);
  }
  // The byte before the first record is the header's own, its terminator or what pads it,
  // never a deletion flag. A header one byte too long makes that byte the first record's flag,
  // and shifts every value read after it.
  const std::size_t terminatorAt =
      descriptors.empty() ? shape.fixedHeader : descriptors.back().at + shape.descriptorLength;
  if (promised > 0 && headerLength > terminatorAt + 1 &&
      (header[headerLength - 1] == ' ' || header[headerLength - 1] == kDeletedFlag)) {
    throw DbfError::Damaged(path_,
                            "la cabecera dice que los registros empiezan en el byte " + std::to_string(headerLength) +
                                ", pero el anterior es la marca de borrado de un registro",
                            8);
  }
}

// Repeated names: the second is NAME_1, the third NAME_2, skipping names the file already has.
void DbfFile::NameRepeatedColumns() {
  std::unordered_set<std::string> taken;  // upper-case names in use
  for (const Column& column : columns_) taken.insert(AsciiUpper(column.name));
  std::unordered_set<std::string> seen;  // upper-case names given so far
  for (Column& column : columns_) {
    if (seen.insert(AsciiUpper(column.name)).second) continue;
    for (int suffix = 1;; ++suffix) {
      std::string candidate = column.name + "_" + std::to_string(suffix);
      if (taken.insert(AsciiUpper(candidate)).second) {
        column.name = std::move(candidate);
        seen.insert(AsciiUpper(column.name));
        break;
      }
    }
  }
}

void DbfFile::ReadHeader(std::span<std::uint8_t> header) const {
  const platform::InputFile::Read read = bytes_.ReadAt(0, header);
  if (read.bytes < header.size()) throw DbfError::ReadFailed(path_, read.error);
}

namespace {

// A table's path in its two parts: the folder, with its last separator, and the file's name.
struct TablePath {
  std::string_view folder;
  std::string_view name;
  explicit TablePath(std::string_view path)
      : folder(path.substr(0, platform::FileNameStart(path))), name(path.substr(folder.size())) {}
};

// The memo file's name for the table `name`: its base name with `extension`, written in the
// case of the table's own extension (ASIG.DBF -> ASIG.FPT, asig.dbf -> asig.fpt).
std::string MemoNameFor(std::string_view name, std::string_view extension) {
  const std::size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string_view::npos && dot != 0;
  const std::string_view tableExtension = hasExtension ? name.substr(dot + 1) : std::string_view();
  const bool lower = !tableExtension.empty() && std::all_of(tableExtension.begin(), tableExtension.end(),
                                                            [](char c) { return c >= 'a' && c <= 'z'; });
  return std::string(name.substr(0, hasExtension ? dot : name.size())) +
         (lower ? educa::AsciiLowered(extension) : std::string(extension));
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
  const TablePath tablePath(path);
  const bool foxPro = table.IsFoxPro();
  const std::string_view extensions[] = {foxPro ? ".FPT" : ".DBT", foxPro ? ".DBT" : ".FPT"};
  for (const std::string_view extension : extensions) {
    const std::string memoName = MemoNameFor(tablePath.name, extension);
    std::string memoPath = std::string(tablePath.folder) + memoName;
    platform::InputFile::Result memo = platform::InputFile::Open(memoPath);
    if (memo.error == ENOENT) {
      memoPath = platform::ResolveFile(tablePath.folder, memoName);
      memo = platform::InputFile::Open(memoPath);
      if (memo.error == ENOENT) continue;
    }
    const MemoFormat format = FormatOfExtension(extension);
    if (memo.error != 0) {
      table.AttachMemo(MemoFile(std::move(memoPath), format, memo.error));
    } else {
      table.AttachMemo(MemoFile(std::move(memoPath), std::move(memo.file), format, table.DBaseIVMemo()));
    }
    return table;
  }
  table.AttachMemo(MemoFile(std::string(tablePath.folder) + MemoNameFor(tablePath.name, extensions[0]),
                            table.ExpectedMemoFormat(), ENOENT));
  return table;
}

DbfFile DbfFile::FromMemory(std::span<const std::uint8_t> table, std::span<const std::uint8_t> memo,
                            std::string displayName) {
  DbfFile file(std::move(displayName), platform::InputFile::Copy(table));
  file.ParseHeader();
  if (!file.NeedsMemo()) return file;
  const MemoFormat format = file.ExpectedMemoFormat();
  const TablePath tablePath(file.path_);
  std::string memoPath =
      std::string(tablePath.folder) + MemoNameFor(tablePath.name, format == MemoFormat::FoxPro ? ".FPT" : ".DBT");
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
    throw std::out_of_range("educa::dbf::DbfFile: record " + std::to_string(record) + " asked for; " + path_ + " has " +
                            std::to_string(recordCount_) + " records");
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
  const std::size_t bytes = count * recordLength_;
  // The records, then the padding RecordBytes promises: a reader that takes sixteen bytes at a
  // time from anywhere in the last record stays inside the window.
  window_.resize(bytes + kRecordPadding);
  std::fill(window_.begin() + static_cast<std::ptrdiff_t>(bytes), window_.end(), std::uint8_t{0});
  const platform::InputFile::Read read =
      bytes_.ReadAt(headerLength_ + std::uint64_t{record} * recordLength_, std::span(window_).first(bytes));
  // The header promised these records and the file held them when it was opened: fewer bytes
  // now mean another program has cut the table meanwhile.
  if (read.bytes < bytes) throw DbfError::ReadFailed(path_, read.error);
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
    const std::uint8_t flag = Record(record)[0];
    if (flag == ' ') return record;
    if (flag == kDeletedFlag) continue;
    // Every record starts with its deletion flag: any other byte there means the records do not
    // start where the header says, and every value read would be shifted.
    throw DbfError::Damaged(path_,
                            "el registro " + std::to_string(record + 1) + " empieza por " +
                                ShownBytes(std::span<const std::uint8_t>(&flag, 1)) +
                                " y no por su marca de borrado (' ' o '*'): los registros no empiezan donde dice la "
                                "cabecera",
                            headerLength_ + record * recordLength_);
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

std::string_view DbfFile::DecodeText(std::span<const std::uint8_t> bytes, std::string& scratch, const Column& column,
                                     std::size_t record) const {
  if (bytes.empty()) return {};
  if (decoder_ == nullptr) {
    // ASCII reads as itself in every page; only a byte beyond it needs the page.
    const auto beyond = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte >= 0x80; });
    if (beyond == bytes.end()) return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", *beyond);
    const std::string where = "el campo '" + column.name + "' del registro " + std::to_string(record + 1) +
                              " tiene el byte " + byte + ", y la tabla ";
    if (codePage_ == 0) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", languageDriver_);
      throw DbfError::UnsupportedCodePage(path_,
                                          where + "declara un juego de caracteres desconocido (controlador de idioma " +
                                              (driverName_.empty() ? std::string(code) : driverName_) + ")");
    }
    throw DbfError::UnsupportedCodePage(
        path_, where + "usa la página de códigos " + std::to_string(codePage_) + ", que este programa no sabe leer");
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
    block = educa::LoadLe32(field.data());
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
  value.text = DecodeText(UpToNul(memo), scratch, c, record);
  return value;
}

namespace {

// L: T, Y true and F, N false, in either case; '?', a blank or anything else is no value.
Value ReadLogical(std::span<const std::uint8_t> field) {
  Value value;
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
      break;
  }
  return value;
}

// D: YYYYMMDD; anything that is no real date is no value.
Value ReadDate(std::span<const std::uint8_t> field) {
  Value value;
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

// I: 32-bit little-endian; dBase 7's I and +: big-endian, the sign bit flipped.
Value ReadInteger(std::span<const std::uint8_t> field, bool dBase7) {
  Value value;
  value.kind = Value::Kind::Integer;
  value.integer = dBase7 ? std::bit_cast<std::int32_t>(educa::LoadBe32(field.data()) ^ 0x80000000u)
                         : std::bit_cast<std::int32_t>(educa::LoadLe32(field.data()));
  return value;
}

// Visual FoxPro's B: an IEEE double, little-endian; dBase 7's O: big-endian, and ordered so that
// the bytes sort as the numbers. FoxPro writes no NaN or infinity: such bits are no value.
Value ReadDouble(std::span<const std::uint8_t> field, bool dBase7) {
  std::uint64_t bits = educa::LoadLe64(field.data());
  if (dBase7) {
    // A positive number has its sign bit set, a negative one all its bits inverted.
    bits = educa::LoadBe64(field.data());
    bits = (bits >> 63) != 0 ? bits ^ (std::uint64_t{1} << 63) : ~bits;
  }
  Value value;
  const auto number = std::bit_cast<double>(bits);
  if (!std::isfinite(number)) return value;
  value.kind = Value::Kind::Number;
  value.number = number;
  return value;
}

// Y: 64-bit little-endian, in 1/10000.
Value ReadCurrency(std::span<const std::uint8_t> field) {
  Value value;
  value.kind = Value::Kind::Currency;
  value.integer = std::bit_cast<std::int64_t>(educa::LoadLe64(field.data()));
  return value;
}

// T: the julian day and the milliseconds since midnight, little-endian; dBase 7's @: a
// big-endian double of milliseconds since the start of 31 December of year 0 (day 1 is 1 January
// of year 1). Out of range is no value.
Value ReadDateTime(std::span<const std::uint8_t> field, bool dBase7) {
  Value value;
  if (dBase7) {
    const auto milliseconds = std::bit_cast<double>(educa::LoadBe64(field.data()));
    if (!(milliseconds >= kMillisecondsPerDay && milliseconds < 4e15)) return value;
    const auto whole = static_cast<std::int64_t>(milliseconds);
    FromJulianDay(whole / kMillisecondsPerDay + 1721425, static_cast<std::int32_t>(whole % kMillisecondsPerDay), value);
    return value;
  }
  const auto julianDay = std::bit_cast<std::int32_t>(educa::LoadLe32(field.data()));         // days since 4713 BC
  const auto milliseconds = std::bit_cast<std::int32_t>(educa::LoadLe32(field.data() + 4));  // since midnight
  if (julianDay <= 0 || milliseconds < 0 || milliseconds >= kMillisecondsPerDay) return value;
  FromJulianDay(julianDay, milliseconds, value);
  return value;
}

}  // namespace

Value DbfFile::Read(std::size_t record, std::size_t column, std::string& scratch) const {
  const std::uint8_t* const bytes = Record(record);
  if (column >= columns_.size()) {
    throw std::out_of_range("educa::dbf::DbfFile: column " + std::to_string(column) + " asked for; " + path_ + " has " +
                            std::to_string(columns_.size()) + " columns");
  }
  const Column& c = columns_[column];
  const Layout& layout = layouts_[column];
  const std::span<const std::uint8_t> field(bytes + 1 + c.offset, c.length);
  RequireReading(c);
  if (layout.nullBit >= 0 && Bit(bytes, layout.nullBit)) return Value{};
  switch (c.kind) {
    case ColumnKind::Character:
      return ReadCharacter(field, scratch, c, record);
    case ColumnKind::Varchar:
      return ReadVarchar(bytes, field, scratch, column, record);
    case ColumnKind::Numeric:
    case ColumnKind::Float:
      return ReadNumeric(field, c, record);
    case ColumnKind::Logical:
      return ReadLogical(field);
    case ColumnKind::Date:
      return ReadDate(field);
    case ColumnKind::Memo:
      return ReadMemo(record, column, field, scratch);
    case ColumnKind::Integer:
      return ReadInteger(field, layout.dBase7);
    case ColumnKind::Double:
      return ReadDouble(field, layout.dBase7);
    case ColumnKind::Currency:
      return ReadCurrency(field);
    case ColumnKind::DateTime:
      return ReadDateTime(field, layout.dBase7);
    case ColumnKind::Varbinary:
    case ColumnKind::Blob:
    case ColumnKind::General:
    case ColumnKind::BinaryMemo:
    case ColumnKind::Unknown:
      break;
  }
  FailUnreadable(c);
}

// A column of a kind without a reading, or of a fixed width it does not have, fails whatever
// its value, null or not.
void DbfFile::RequireReading(const Column& c) const {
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
}

// C: text up to a NUL, trailing blanks dropped.
Value DbfFile::ReadCharacter(std::span<const std::uint8_t> field, std::string& scratch, const Column& c,
                             std::size_t record) const {
  const std::span<const std::uint8_t> text = UpToNul(field);  // the stored bytes
  std::size_t length = text.size();                           // without trailing blanks
  while (length > 0 && text[length - 1] == ' ') --length;
  Value value;
  value.kind = Value::Kind::Text;
  value.text = DecodeText(text.first(length), scratch, c, record);
  return value;
}

// V: the column's whole width, or as many bytes as its last one says when its length bit is
// set; up to a NUL, blanks kept.
Value DbfFile::ReadVarchar(const std::uint8_t* bytes, std::span<const std::uint8_t> field, std::string& scratch,
                           std::size_t column, std::size_t record) const {
  const Column& c = columns_[column];
  const Layout& layout = layouts_[column];
  std::span<const std::uint8_t> text = field;
  if (layout.lengthBit >= 0 && Bit(bytes, layout.lengthBit)) {
    const std::uint8_t length = field.back();  // bytes held, stored in the last byte
    if (length >= field.size()) {
      throw DbfError::Damaged(path_,
                              "el campo '" + c.name + "' del registro " + std::to_string(record + 1) + " dice tener " +
                                  std::to_string(length) + " bytes, pero sólo le caben " +
                                  std::to_string(field.size() - 1),
                              headerLength_ + record * recordLength_ + 1 + c.offset + c.length - 1);
    }
    text = field.first(length);
  }
  Value value;
  value.kind = Value::Kind::Text;
  value.text = DecodeText(UpToNul(text), scratch, c, record);
  return value;
}

// N and F: a number as dBase writes it; blank is no value, and any other text that is no number
// is damage, not a 0 written in the document without a word.
Value DbfFile::ReadNumeric(std::span<const std::uint8_t> field, const Column& c, std::size_t record) const {
  Value value;
  if (const std::optional<double> number = ParseNumber(field)) {
    value.kind = Value::Kind::Number;
    value.number = *number;
  } else if (const std::span<const std::uint8_t> text = TrimBlanks(field); !text.empty()) {
    // Asterisks are what dBase stores for a number too wide for its column: the number itself is
    // lost, and no value stands in for it.
    const bool overflow = std::all_of(text.begin(), text.end(), [](std::uint8_t b) { return b == '*'; });
    throw DbfError::Damaged(
        path_,
        "el campo '" + c.name + "' del registro " + std::to_string(record + 1) + " tiene '" + ShownBytes(text) + "', " +
            (overflow ? "que no es un número: el número no cabía en el campo al guardarse" : "que no es un número"),
        headerLength_ + record * recordLength_ + 1 + c.offset);
  }
  return value;
}

}  // namespace educa::dbf
