// SPDX-License-Identifier: GPL-3.0-or-later
// The export: six source tables read, one after another, into a new exchange document.
#include "export/ExportRun.h"

#include "export/RecordRow.h"
#include "export/ValueText.h"
#include "platform/FileIdentity.h"

#include <cstdint>
#include <ctime>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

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

// The rows of a section, one for each record of its open table from the first on, but for the
// records whose ABREV is "*" where the section leaves them out. Returns how many.
std::size_t WriteRows(exchange::ExchangeDocument& document, const Section& definition, SourceTable& table) {
  RecordRow<> row(definition.attributes, definition.numbered);
  LazyColumn abrev("ABREV");
  std::int32_t id = 0;
  std::size_t count = 0;
  for (; !table.Eof(); table.Next()) {
    if (definition.skipStars && abrev.Of(table).Text() == "*") continue;
    row.Write(document, table, definition.numbered ? ++id : 0);
    ++count;
  }
  return count;
}

// A section whole: its table opened, its rows, the table closed. Returns the rows written.
std::size_t WriteSection(exchange::ExchangeDocument& document, const Section& definition, SourceTable& table) {
  std::size_t count = 0;
  try {
    table.Open();
    table.First();
    count = WriteRows(document, definition, table);
  } catch (const std::bad_alloc&) {
    // A value too large to read (a memo) is what runs out: the table being read is the one
    // to name.
    throw std::runtime_error("No hay memoria suficiente para leer la tabla " + table.FilePath());
  }
  table.Close();
  return count;
}

}  // namespace

void WriteExchangeDocument(ExportTables tables, const std::string& programFolder, const std::string& fecha,
                           exchange::DocumentOutput& output, SectionRows* rows) {
  exchange::ExchangeDocument document(output);
  document.BeginDocument("PLENHORA", fecha, "HORARIOS");
  static_assert(std::size(kSections) == kSectionNames.size());
  for (std::size_t i = 0; i < std::size(kSections); ++i) {
    document.BeginSection(kSectionNames[i], kSections[i].row);
    const std::size_t count = WriteSection(document, kSections[i], TableOf(tables, kSections[i], programFolder));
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
