// SPDX-License-Identifier: GPL-3.0-or-later
// The export: six source tables read, one after another, into a new exchange document.
#include "export/ExportRun.h"

#include "export/ValueText.h"
#include "export/XmlEscape.h"
#include "platform/FileIdentity.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include <ctime>
#include <new>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace educa {

StoredTables::StoredTables()
    : asig("wwTableASIGT", "Asig.DBF", TableType::Unset, false),
      nomAsg("wwTableNomAsg", "NOMASG", TableType::DBase, true),
      profesor("wwTableProfesor", "PROF", TableType::DBase, true),
      grupos("wwTableGrupos", "GRUP", TableType::DBase, true),
      aulas("wwTableAulas", "AULA", TableType::DBase, true),
      soluc("wwTableSoluc", "SOLUC", TableType::DBase, true, "c:\\ptemp") {}

void StoredTables::Configure(const FileResolver& resolver, const RegionalSettings& settings) {
  for (SourceTable* table : {&asig, &nomAsg, &profesor, &grupos, &aulas, &soluc}) {
    table->SetFileResolver(resolver);
    table->SetRegionalSettings(settings);
  }
}

LocalDateTime Now() {
  const std::time_t now = std::time(nullptr);
  // The program has one thread: the C library's own result is read before anything else can
  // overwrite it.
  std::tm local{};
  if (const std::tm* converted = std::localtime(&now)) local = *converted;
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::string FechaText(const LocalDateTime& when, const RegionalSettings& settings) {
  return DateText(when.year, when.month, when.day, settings) + " " +
         TimeText(when.hour, when.minute, when.second, settings);
}

namespace {

// One attribute of a row: its name in the document and the field it comes from.
struct Attribute {
  std::string_view name;
  const char* field;
  bool whole = false;  // the whole-number reading, not the text
};

struct Section {
  const char* row;
  SourceTable* ExportTables::*table;
  bool numbered;   // rows carry ID, a row number of their own
  bool skipStars;  // records whose ABREV is "*" give no row
  bool inProgramFolder;
  std::span<const Attribute> attributes;
};

constexpr Attribute kAsig[] = {{"ASIG", "ASIG"},   {"AULA", "AULA0"},  {"AULA1", "AULA1"},       {"AULA2", "AULA2"},
                               {"AULA3", "AULA3"}, {"AULA4", "AULA4"}, {"EDIFICIO", "EDIFICIO"}, {"GRUP", "GRUP"},
                               {"NALUM", "NALUM"}, {"PROF", "PROF"},   {"TIPO", "TIPO"},         {"HORASEM", "NHORAS"}};
constexpr Attribute kNomAsg[] = {{"ABREV", "ABREV"}, {"NOMBRE", "NOMBRE"}, {"ACTIV", "ACTIV"}};
constexpr Attribute kProf[] = {{"ABREV", "ABREV"}, {"NOMBRE", "NOMBRE"}, {"DEPART", "DEPART"}, {"EMAIL", "EMAIL"}};
constexpr Attribute kGrup[] = {{"ABREV", "ABREV"},           {"CURSO", "CURSO"}, {"GRUPO", "GRUPO"},
                               {"MAXALUM", "MAXALUM", true}, {"NIVEL", "NIVEL"}, {"TURNO", "TURNO"},
                               {"DESCRIP", "DESCRIP"}};
constexpr Attribute kAula[] = {
    {"ABREV", "ABREV"}, {"NOMBRE", "NOMBRE"}, {"EDIFICIO", "EDIFICIO"}, {"MAXALUM", "MAXALUM", true}};
constexpr Attribute kSoluc[] = {{"ASIG", "ASIG"},         {"AULA", "AULA"},   {"CODGRUPO", "CODGRUPO"},
                                {"CURSO", "CURSO"},       {"DIA", "DIA"},     {"GRUPO", "GRUPO"},
                                {"HORA", "HORA"},         {"NIVEL", "NIVEL"}, {"PROF", "PROF"},
                                {"SESIONES", "SESIONES"}, {"TAREA", "TAREA"}, {"TURNO", "TURNO"}};

// In document order; the section elements are named by kSectionNames.
const Section kSections[] = {
    {"ASIGF", &ExportTables::asig, true, false, true, kAsig},
    {"NOMASIGF", &ExportTables::nomAsg, true, false, true, kNomAsg},
    {"PROFF", &ExportTables::profesor, true, true, true, kProf},
    {"GRUPF", &ExportTables::grupos, true, false, true, kGrup},
    {"AULAF", &ExportTables::aulas, true, true, true, kAula},
    {"SOLUCF", &ExportTables::soluc, false, false, false, kSoluc},
};

// A section's table in its folder: the program folder for the five kept there, its own for
// SOLUC.
SourceTable& TableOf(ExportTables tables, const Section& definition, const std::string& programFolder) {
  SourceTable& table = *(tables.*definition.table);
  if (definition.inProgramFolder) table.SetDatabaseName(programFolder);
  return table;
}

// Each attribute's ` NAME="` is copied as a block of this many bytes, whatever its length.
constexpr std::size_t kPrefixRoom = 24;
constexpr std::size_t kMostDigits = 11;  // "-2147483648"
// A text column of a plain record up to this wide is copied as one block of this many bytes.
constexpr std::size_t kPlainColumn = 16;
static_assert(kPlainColumn <= dbf::DbfFile::kRecordPadding);

constexpr bool NamesFit(std::span<const Attribute> attributes) {
  for (const Attribute& attribute : attributes) {
    if (attribute.name.size() + 3 > kPrefixRoom) return false;
  }
  return true;
}
static_assert(NamesFit(kAsig) && NamesFit(kNomAsg) && NamesFit(kProf) && NamesFit(kGrup) && NamesFit(kAula) &&
              NamesFit(kSoluc));

// A column looked up by name the first time a record reads it. Within one opening of a table
// its columns cannot change, so the answer is kept for the records that follow.
class LazyColumn {
 public:
  explicit LazyColumn(const char* name) : name_(name) {}
  Field Of(const SourceTable& table) {
    if (index_ == kNotYet) index_ = table.ColumnIndex(name_);
    return table.FieldAt(index_);
  }

 private:
  static constexpr std::size_t kNotYet = static_cast<std::size_t>(-1);
  const char* name_;
  std::size_t index_ = kNotYet;
};

// One attribute of a section's rows as the rows are written: its ` NAME="` ready to copy, and
// once the first record has looked its column up, whether the text may come straight from the
// record's bytes.
struct RowAttribute {
  static constexpr std::size_t kNotYet = static_cast<std::size_t>(-1);

  explicit RowAttribute(const Attribute& attribute) : definition(&attribute) {
    prefix[0] = ' ';
    std::copy(attribute.name.begin(), attribute.name.end(), prefix.begin() + 1);
    prefix[attribute.name.size() + 1] = '=';
    prefix[attribute.name.size() + 2] = '"';
    prefixLength = attribute.name.size() + 3;
  }

  void LookUp(const SourceTable& table) {
    column = table.ColumnIndex(definition->field);
    stored = !definition->whole && table.ReadsAsciiAsStored(column);
    if (stored) {
      const dbf::Column& found = table.ColumnAt(column);
      offset = 1 + found.offset;
      length = found.length;
    }
    room = kPrefixRoom + std::max(length, kPlainColumn) + 1;
  }

  const Attribute* definition;
  std::array<char, kPrefixRoom> prefix{};
  std::size_t prefixLength = 0;
  std::size_t column = kNotYet;
  bool stored = false;     // text from the record's bytes when they allow it
  std::size_t offset = 0;  // of the column's bytes in the record, when stored
  std::size_t length = 0;  // of the column's bytes, when stored
  std::size_t room = 0;    // bytes to have at hand before writing the attribute
};

// The text of a column that reads ASCII as stored, escaped, at `out` (room for `length` bytes):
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

#if defined(__SSE2__)
// A plain record, as most timetables' records are: every byte stands for itself in an escaped
// value, so each text column is its bytes less trailing blanks. One test of the record, sixteen
// bytes at a time, stands for a test of each byte of each column. Reads up to
// dbf::DbfFile::kRecordPadding bytes past the record.
bool PlainRecord(std::span<const std::uint8_t> record) {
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
    if (record.size() - at < 16) found &= (1u << (record.size() - at)) - 1;
    if (found != 0) return false;
  }
  return true;
}

// A text column of a plain record, of kPlainColumn bytes at most, at `out` (room for
// kPlainColumn bytes): its bytes less trailing blanks.
char* CopyPlainColumn(char* out, const std::uint8_t* bytes, std::size_t length) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
  const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(' '))));
  return out + std::bit_width(~blanks & ((1u << length) - 1));
}
#else
// Without the block instructions every column is copied byte by byte.
bool PlainRecord(std::span<const std::uint8_t>) { return false; }
char* CopyPlainColumn(char*, const std::uint8_t*, std::size_t) { return nullptr; }
#endif

constexpr std::size_t kIdRoom = 5 + kMostDigits + 1;  // ` ID="-2147483648"`

char* PutId(char* at, std::int32_t id) {
  at = std::copy_n(" ID=\"", 5, at);
  at = std::to_chars(at, at + kMostDigits, id).ptr;
  *at++ = '"';
  return at;
}

// The rows of one section, formed straight into the document's output buffer. Values are read
// record by record and, within a record, attribute by attribute, each column looked up when the
// first record needs it, so that a failure is the first in file order. A text column whose bytes
// are plain ASCII is copied from the record; any other value is read and escaped.
std::size_t FillSection(exchange::ExchangeDocument& document, const Section& definition, SourceTable& table) {
  std::vector<RowAttribute> attributes(definition.attributes.begin(), definition.attributes.end());
  LazyColumn abrev("ABREV");

  std::size_t most = 0;  // the bytes of a row of plain values, known after the first row
  bool blocks = false;   // whether every value is a text column CopyPlainColumn can copy
  std::int32_t counter = 0;
  std::size_t count = 0;
  while (!table.Eof()) {
    if (definition.skipStars && abrev.Of(table).Text() == "*") {
      table.Next();
      continue;
    }
    std::span<const std::uint8_t> record;  // the record's bytes, taken when first needed,
    bool plain = false;                    // and whether all of them stand for themselves
    if (blocks) {
      record = table.RecordBytes();
      plain = PlainRecord(record);
      if (plain) {
        // Every value a short text column of a plain record, in the room `most` holds.
        char* at = document.BeginRow(most);
        if (definition.numbered) at = PutId(at, ++counter);
        for (const RowAttribute& attribute : attributes) {
          std::memcpy(at, attribute.prefix.data(), kPrefixRoom);
          at = CopyPlainColumn(at + attribute.prefixLength, record.data() + attribute.offset, attribute.length);
          *at++ = '"';
        }
        document.EndRow(at);
        ++count;
        table.Next();
        continue;
      }
    }
    char* at = document.BeginRow(most);
    if (definition.numbered) at = PutId(document.Reserve(at, kIdRoom), ++counter);
    for (RowAttribute& attribute : attributes) {
      if (attribute.column == RowAttribute::kNotYet) attribute.LookUp(table);
      at = document.Reserve(at, attribute.room);
      std::memcpy(at, attribute.prefix.data(), kPrefixRoom);
      at += attribute.prefixLength;
      char* end = nullptr;
      if (attribute.stored) {
        if (record.empty()) {
          record = table.RecordBytes();
          plain = PlainRecord(record);
        }
        const std::uint8_t* bytes = record.data() + attribute.offset;
        end = plain && attribute.length <= kPlainColumn ? CopyPlainColumn(at, bytes, attribute.length)
                                                        : CopyStoredText(at, bytes, attribute.length);
      }
      if (end == nullptr) {
        const Field field = table.FieldAt(attribute.column);
        if (attribute.definition->whole) {
          const std::int32_t value = field.AsInteger();
          at = document.Reserve(at, kMostDigits + 1);
          end = std::to_chars(at, at + kMostDigits, value).ptr;
        } else {
          end = document.PutEscaped(at, field.Text());
        }
      }
      end = document.Reserve(end, 1);
      *end++ = '"';
      at = end;
    }
    document.EndRow(at);
    if (most == 0) {
      // Every column is looked up now: the room of a row of plain values, and whether each is a
      // text column a block copies.
      most = kIdRoom;
      blocks = true;
      for (const RowAttribute& attribute : attributes) {
        most += attribute.room;
        blocks = blocks && attribute.stored && attribute.length <= kPlainColumn;
      }
    }
    ++count;
    table.Next();
  }
  return count;
}

}  // namespace

void WriteExchangeDocument(ExportTables tables, const std::string& programFolder, const std::string& fecha,
                           exchange::DocumentOutput& output, SectionRows* rows) {
  exchange::ExchangeDocument document(output);
  document.BeginDocument("PLENHORA", fecha, "HORARIOS");
  static_assert(std::size(kSections) == kSectionNames.size());
  for (std::size_t i = 0; i < std::size(kSections); ++i) {
    const Section& definition = kSections[i];
    document.BeginSection(kSectionNames[i], definition.row);
    SourceTable& table = TableOf(tables, definition, programFolder);
    std::size_t count = 0;
    try {
      table.Open();
      table.First();
      count = FillSection(document, definition, table);
    } catch (const std::bad_alloc&) {
      // A value too large to read (a memo) is what runs out: the table being read is the one
      // to name.
      throw std::runtime_error("No hay memoria suficiente para leer la tabla " + table.FilePath());
    }
    table.Close();
    document.EndSection();
    if (rows) (*rows)[i] = count;
  }
  document.EndDocument();
}

namespace {

// Refuses an output file that is one of the files the export reads, however its path is spelled:
// replacing it would put the document in place of the school's table. Asked before anything is
// read or written.
void RefuseAnInputAsOutput(ExportTables tables, const std::string& programFolder, const std::string& path) {
  const std::optional<platform::FileIdentity> output = platform::IdentifyFile(path);
  if (!output) return;  // nothing there yet: no table either
  for (const Section& definition : kSections) {
    SourceTable& table = TableOf(tables, definition, programFolder);
    const std::vector<std::string> files = table.InputFiles();
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (platform::IdentifyFile(files[i]) != output) continue;
      std::string what = i == 0 ? "la tabla " + files[0] : files[i] + ", el archivo de memos de la tabla " + files[0];
      throw std::runtime_error("No se puede escribir el documento en " + path + ": es " + what +
                               ", que la exportación lee. Elija otro archivo");
    }
  }
}

}  // namespace

void ExportToFile(ExportTables tables, const std::string& programFolder, const std::string& fecha,
                  const std::string& path, SectionRows* rows) {
  RefuseAnInputAsOutput(tables, programFolder, path);
  exchange::DocumentFile file(path);
  WriteExchangeDocument(tables, programFolder, fecha, file, rows);
  file.Commit();
}

void ExportToStandardOutput(ExportTables tables, const std::string& programFolder, const std::string& fecha,
                            SectionRows* rows) {
  exchange::DocumentStdout out;
  WriteExchangeDocument(tables, programFolder, fecha, out, rows);
  out.Finish();
}

}  // namespace educa
