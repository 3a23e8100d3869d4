// SPDX-License-Identifier: GPL-3.0-or-later
// The export: six source tables read, one after another, into a new exchange document.
#include "export/ExportRun.h"

#include "export/ValueText.h"

#include <ctime>
#include <span>
#include <string_view>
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
  std::tm local{};
  localtime_r(&now, &local);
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
  bool numbered;      // rows carry ID, a row number of their own
  bool skipStars;     // records whose ABREV is "*" give no row
  bool inProgramFolder;
  std::span<const Attribute> attributes;
};

constexpr Attribute kAsig[] = {{"ASIG", "ASIG"},         {"AULA", "AULA0"}, {"AULA1", "AULA1"},
                               {"AULA2", "AULA2"},       {"AULA3", "AULA3"}, {"AULA4", "AULA4"},
                               {"EDIFICIO", "EDIFICIO"}, {"GRUP", "GRUP"},  {"NALUM", "NALUM"},
                               {"PROF", "PROF"},         {"TIPO", "TIPO"},  {"HORASEM", "NHORAS"}};
constexpr Attribute kNomAsg[] = {{"ABREV", "ABREV"}, {"NOMBRE", "NOMBRE"}, {"ACTIV", "ACTIV"}};
constexpr Attribute kProf[] = {{"ABREV", "ABREV"}, {"NOMBRE", "NOMBRE"}, {"DEPART", "DEPART"},
                               {"EMAIL", "EMAIL"}};
constexpr Attribute kGrup[] = {{"ABREV", "ABREV"},          {"CURSO", "CURSO"}, {"GRUPO", "GRUPO"},
                               {"MAXALUM", "MAXALUM", true}, {"NIVEL", "NIVEL"}, {"TURNO", "TURNO"},
                               {"DESCRIP", "DESCRIP"}};
constexpr Attribute kAula[] = {{"ABREV", "ABREV"}, {"NOMBRE", "NOMBRE"}, {"EDIFICIO", "EDIFICIO"},
                               {"MAXALUM", "MAXALUM", true}};
constexpr Attribute kSoluc[] = {{"ASIG", "ASIG"},   {"AULA", "AULA"},         {"CODGRUPO", "CODGRUPO"},
                                {"CURSO", "CURSO"}, {"DIA", "DIA"},           {"GRUPO", "GRUPO"},
                                {"HORA", "HORA"},   {"NIVEL", "NIVEL"},       {"PROF", "PROF"},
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

std::size_t FillSection(exchange::ExchangeDocument& document, exchange::ExchangeDocument::Node section,
                        const Section& definition, SourceTable& table) {
  std::vector<LazyColumn> columns;
  columns.reserve(definition.attributes.size());
  for (const Attribute& attribute : definition.attributes) columns.emplace_back(attribute.field);
  LazyColumn abrev("ABREV");

  std::int32_t counter = 0;
  std::size_t rows = 0;
  while (!table.Eof()) {
    if (definition.skipStars && abrev.Of(table).Text() == "*") {
      table.Next();
      continue;
    }
    if (definition.numbered) ++counter;
    const auto row = document.CreateElement(definition.row);
    document.AppendChild(section, row);
    if (definition.numbered) document.SetAttribute(row, "ID", counter);
    for (std::size_t i = 0; i < definition.attributes.size(); ++i) {
      const Attribute& attribute = definition.attributes[i];
      const Field field = columns[i].Of(table);
      if (attribute.whole) document.SetAttribute(row, attribute.name, field.AsInteger());
      else document.SetAttribute(row, attribute.name, field.Text());
    }
    ++rows;
    table.Next();
  }
  return rows;
}

}  // namespace

std::unique_ptr<exchange::ExchangeDocument> BuildExchangeDocument(ExportTables tables,
                                                                  const std::string& programFolder,
                                                                  const std::string& fecha,
                                                                  SectionRows* rows) {
  auto document = std::make_unique<exchange::ExchangeDocument>();
  using Document = exchange::ExchangeDocument;
  document->AppendChild(Document::kDocument, document->CreateProcessingInstruction("xml"));
  const auto root = document->CreateElement("SERVICIO");
  document->SetAttribute(root, "autor", "PLENHORA");
  document->SetAttribute(root, "fecha", fecha);
  document->SetAttribute(root, "modulo", "HORARIOS");
  document->AppendChild(Document::kDocument, root);

  static_assert(std::size(kSections) == kSectionNames.size());
  for (std::size_t i = 0; i < std::size(kSections); ++i) {
    const Section& definition = kSections[i];
    const std::string_view element = kSectionNames[i];
    document->AppendChild(root, document->CreateElement(element));
    // Found again by its path: each section occurs once, so this is the element just added.
    const auto section = document->SelectSingleNode("/SERVICIO/" + std::string(element));
    SourceTable& table = *(tables.*definition.table);
    if (definition.inProgramFolder) table.SetDatabaseName(programFolder);
    table.Open();
    table.First();
    const std::size_t count = FillSection(*document, *section, definition, table);
    table.Close();
    if (rows) (*rows)[i] = count;
  }
  return document;
}

}  // namespace educa
