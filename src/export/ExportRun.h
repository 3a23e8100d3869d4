// SPDX-License-Identifier: GPL-3.0-or-later
// The export: six source tables read, one after another, into a new exchange document.
#pragma once

#include "base/RegionalSettings.h"
#include "export/ExchangeDocument.h"
#include "export/SourceTable.h"

#include <array>
#include <cstddef>
#include <string>

namespace educa {

// The six tables, as the window holds them.
struct ExportTables {
  SourceTable* asig;      // Asig.DBF, the subject assignments
  SourceTable* nomAsg;    // NOMASG, the subject names
  SourceTable* profesor;  // PROF, the teachers
  SourceTable* grupos;    // GRUP, the groups
  SourceTable* aulas;     // AULA, the rooms
  SourceTable* soluc;     // SOLUC, the timetable, in its own fixed folder
};

// The six tables as the window configures them: the five in the program folder (set by each
// run), SOLUC in "c:\ptemp".
struct StoredTables {
  StoredTables();
  SourceTable asig, nomAsg, profesor, grupos, aulas, soluc;
  ExportTables Tables() { return {&asig, &nomAsg, &profesor, &grupos, &aulas, &soluc}; }
  // Applies the same file resolver and regional settings to the six.
  void Configure(const FileResolver& resolver, const RegionalSettings& settings);
};

// A local date and time, as the clock gives it.
struct LocalDateTime {
  int year, month, day, hour, minute, second;
};
LocalDateTime Now();

// The root's `fecha`: the date text, one blank, the time text.
std::string FechaText(const LocalDateTime& when, const RegionalSettings& settings);

// Rows written per section, in document order.
inline constexpr std::array<const char*, 6> kSectionNames = {"ASIGT", "NOMASIGT", "PROFT", "GRUPT", "AULAT", "SOLUCT"};
using SectionRows = std::array<std::size_t, 6>;

// Writes a new exchange document from the six tables to `output`, each row as it is read: the
// declaration, SERVICIO with its three attributes, then the six sections in order. The five
// tables other than SOLUC are read from `programFolder`. Each table is closed after its last
// record; the first failure ends the run and leaves the table it met open.
void WriteExchangeDocument(ExportTables tables, const std::string& programFolder, const std::string& fecha,
                           exchange::DocumentOutput& output, SectionRows* rows = nullptr);

// The same, to the file at `path`: created, or replaced without a question, once the whole
// document is written. Any failure, in a table or in the file, leaves the file and its folder
// as they were; a table's comes first, as the tables are all read before the file's failure is
// thrown (exchange::SaveError).
void ExportToFile(ExportTables tables, const std::string& programFolder, const std::string& fecha,
                  const std::string& path, SectionRows* rows = nullptr);

// The same, to the standard output, each row as it is read (so a failure in a table leaves a
// document cut short behind the bytes already out). A failure to write is thrown as an
// exchange::SaveError once the tables are read.
void ExportToStandardOutput(ExportTables tables, const std::string& programFolder, const std::string& fecha,
                            SectionRows* rows = nullptr);

}  // namespace educa
