// SPDX-License-Identifier: GPL-3.0-or-later
// The export from real tables to a written document, read back by an independent parser.
#include "export/ExportRun.h"

#include "platform/DrivePath.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Holds the base school and its variant tables; the path comes from a macro set at build time.
const fs::path kFixtures = SCHOOL_FIXTURES;

// A school in a folder of its own: the program folder with five tables, and its c: drive
// (EDUCA_DRIVE_C) with ptemp/SOLUC.DBF.
class School : public testing::Test {
 protected:
  void SetUp() override {
    // A parametrised test's name holds slashes.
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    // Slashes in a folder name would make a nested path, so "Cases/x" becomes "Cases-x".
    for (char& c : name) c = c == '/' ? '-' : c;
    // The process id and test name give each test, and each test binary run at once, a folder of
    // its own; remove_all clears one left behind so the copy starts from the fixture alone.
    folder_ = fs::temp_directory_path() / ("educa-school-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(folder_);
    fs::copy(kFixtures / "base", folder_, fs::copy_options::recursive);
    ::setenv("EDUCA_DRIVE_C", (folder_ / "drive_c").c_str(), 1);
    // The output gets a folder of its own so Failure can check that nothing but the output is ever
    // left in it.
    output_ = folder_ / "salida" / "horario.xml";
    fs::create_directories(output_.parent_path());
    // Comma as the separator is what gives ACTIV=0,5 in the full test; the point test changes it
    // before Run.
    settings_.decimalSeparator = ",";
    settings_.shortDatePattern = "dd/MM/yyyy";
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Puts a variant table in place of one of the school's.
  void Replace(const std::string& table, const std::string& variant) {
    // SOLUC lives under drive_c/ptemp, Asig keeps its mixed-case file name, the rest are the table
    // name plus ".DBF": Replace("PROF", v) writes folder_/PROF.DBF.
    const fs::path target = table == "SOLUC" ? folder_ / "drive_c" / "ptemp" / "SOLUC.DBF"
                                             : folder_ / (table == "Asig" ? "Asig.DBF" : table + ".DBF");
    fs::copy_file(kFixtures / "variants" / variant, target, fs::copy_options::overwrite_existing);
  }

  // Runs the export as the window does; the document goes to output_.
  void Run(educa::SectionRows* rows = nullptr) {
    // Configure runs on every Run, so settings changed after SetUp take effect; tables_ persists
    // between runs in one test, which the repeated-run tests rely on.
    tables_.Configure(educa::platform::ResolveFile, settings_);
    // The time stamp is fixed, so two runs can give identical bytes; the folder is passed with a
    // trailing slash.
    educa::ExportToFile(tables_.Tables(), folder_.string() + "/", "07/03/2026 9:05:00", output_.string(), rows);
  }

  // The document read back: one line per row, "ROW NAME=value NAME=value", section by section.
  std::map<std::string, std::vector<std::string>> Sections() const {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(output_.c_str());
    EXPECT_TRUE(parsed) << parsed.description();
    std::map<std::string, std::vector<std::string>> sections;
    // Sections are keyed by name, so their order is lost here and is checked on its own in the
    // full test.
    for (const pugi::xml_node section : document.child("SERVICIO").children()) {
      auto& rows = sections[section.name()];
      for (const pugi::xml_node row : section.children()) {
        std::string line = row.name();
        for (const pugi::xml_attribute attribute : row.attributes())
          line += std::string(" ") + attribute.name() + "=" + attribute.value();
        rows.push_back(line);
      }
    }
    return sections;
  }

  // Turns a thrown exception into its message, or returns a marker when the run succeeds, so tests
  // can compare both outcomes as strings.
  std::string ErrorOfRun() {
    try {
      Run();
    } catch (const std::exception& error) {
      return error.what();
    }
    return "(no error)";
  }

  fs::path folder_;
  fs::path output_;
  educa::RegionalSettings settings_;
  // Kept for the whole test, so later runs and checks see the state left by earlier ones.
  educa::StoredTables tables_;
};

TEST_F(School, WritesEverySectionInOrderWithItsRows) {
  // Run fills one count per section, in document order.
  educa::SectionRows rows{};
  Run(&rows);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_file(output_.c_str()));
  const pugi::xml_node root = document.first_child();
  EXPECT_EQ(std::string(root.name()), "SERVICIO");
  std::string attributes;
  for (const auto attribute : root.attributes())
    attributes += std::string(attribute.name()) + "=" + attribute.value() + ";";
  EXPECT_EQ(attributes, "autor=PLENHORA;fecha=07/03/2026 9:05:00;modulo=HORARIOS;");
  std::string order;
  for (const auto section : root.children()) order += std::string(section.name()) + " ";
  EXPECT_EQ(order, "ASIGT NOMASIGT PROFT GRUPT AULAT SOLUCT ");
  // The counts match the rows listed below: three assignments, three names, three teachers, four
  // groups, two rooms, two timetable rows.
  EXPECT_EQ(rows, (educa::SectionRows{3, 3, 3, 4, 2, 2}));

  const auto sections = Sections();
  EXPECT_EQ(sections.at("ASIGT"),
            (std::vector<std::string>{"ASIGF ID=1 ASIG=MAT1 AULA=A11 AULA1= AULA2= AULA3= AULA4= EDIFICIO=1 GRUP=1ESOA "
                                      "NALUM=28 PROF=AEG TIPO=T HORASEM=4",
                                      "ASIGF ID=2 ASIG=LCL1 AULA=A12 AULA1=LAB AULA2= AULA3= AULA4= EDIFICIO=1 "
                                      "GRUP=1ESOB NALUM=25 PROF=JAM TIPO=T HORASEM=5",
                                      "ASIGF ID=3 ASIG=EF1 AULA=GIM AULA1= AULA2= AULA3= AULA4= EDIFICIO=2 GRUP=1ESOA "
                                      "NALUM=28 PROF=NUM TIPO=P HORASEM=2"}));
  // ACTIV is written with the configured separator, and left empty for a blank value.
  EXPECT_EQ(sections.at("NOMASIGT"),
            (std::vector<std::string>{"NOMASIGF ID=1 ABREV=MAT NOMBRE=Matemáticas ACTIV=1",
                                      "NOMASIGF ID=2 ABREV=LCL NOMBRE=Lengua Castellana y Literatura ACTIV=0,5",
                                      "NOMASIGF ID=3 ABREV=EF NOMBRE=Educación Física ACTIV="}));
  // The placeholder "*" takes no row and no number; " *" is a teacher like any other; the
  // deleted record is not read.
  EXPECT_EQ(sections.at("PROFT"),
            (std::vector<std::string>{"PROFF ID=1 ABREV=AEG NOMBRE=Aitziber Etxeberria Goñi DEPART=Matemáticas "
                                      "EMAIL=aetxeberria@educacion.navarra.es",
                                      "PROFF ID=2 ABREV=JAM NOMBRE=José Ángel Martínez Ibáñez DEPART=Lengua EMAIL=",
                                      "PROFF ID=3 ABREV= * NOMBRE=Nerea Uriarte Muñoz DEPART=Educación Física "
                                      "EMAIL=nuriarte@educacion.navarra.es"}));
  // In groups "*" is a group like any other; MAXALUM is a whole number, halves to even.
  EXPECT_EQ(sections.at("GRUPT"),
            (std::vector<std::string>{
                "GRUPF ID=1 ABREV=1A CURSO=1 GRUPO=A MAXALUM=31 NIVEL=ESO TURNO=M DESCRIP=1º ESO A",
                "GRUPF ID=2 ABREV=* CURSO=1 GRUPO=B MAXALUM=2 NIVEL=ESO TURNO=M DESCRIP=Grupo de reserva",
                "GRUPF ID=3 ABREV=1B CURSO=1 GRUPO=B MAXALUM=4 NIVEL=ESO TURNO=M DESCRIP=1º ESO B",
                "GRUPF ID=4 ABREV=2A CURSO=2 GRUPO=A MAXALUM=0 NIVEL=BACH TURNO=T DESCRIP="}));
  EXPECT_EQ(sections.at("AULAT"),
            (std::vector<std::string>{"AULAF ID=1 ABREV=A11 NOMBRE=Aula 1.1 EDIFICIO=1 MAXALUM=30",
                                      "AULAF ID=2 ABREV=GIM NOMBRE=Gimnasio EDIFICIO=2 MAXALUM=60"}));
  // Timetable attributes come out in alphabetical order of their column names.
  EXPECT_EQ(sections.at("SOLUCT"),
            (std::vector<std::string>{"SOLUCF ASIG=MAT1 AULA=A11 CODGRUPO=1ESOA CURSO=1 DIA=1 GRUPO=A HORA=1 NIVEL=ESO "
                                      "PROF=AEG SESIONES=1 TAREA= TURNO=M",
                                      "SOLUCF ASIG=LCL1 AULA=A12 CODGRUPO=1ESOB CURSO=1 DIA=1 GRUPO=B HORA=2 NIVEL=ESO "
                                      "PROF=JAM SESIONES=1 TAREA=GUAR TURNO=M"}));
}

TEST_F(School, PointAsDecimalSeparatorWhereTheLocaleHasOne) {
  settings_.decimalSeparator = ".";
  Run();
  // Only the separator differs from the full test's row.
  EXPECT_EQ(Sections().at("NOMASIGT")[1], "NOMASIGF ID=2 ABREV=LCL NOMBRE=Lengua Castellana y Literatura ACTIV=0.5");
}

struct VariantCase {
  const char* name;
  const char* table;
  const char* variant;
  const char* section;
  std::vector<std::string> rows;
};
void PrintTo(const VariantCase& row, std::ostream* out) { *out << row.name; }

// Runs the School fixture once per case, each with one table swapped.
class Variant : public School, public testing::WithParamInterface<VariantCase> {};

TEST_P(Variant, GivesItsSectionTheseRows) {
  Replace(GetParam().table, GetParam().variant);
  Run();
  // operator[] gives an empty vector for a missing section, so an empty expectation also passes
  // when the section is absent.
  EXPECT_EQ(Sections()[GetParam().section], GetParam().rows);
}

// A placeholder between rooms leaves ids 1 and 2 consecutive; all-placeholder teachers give no
// rows even without EMAIL; lower-case column names still match; a text MAXALUM is read as a
// number; empty tables need no columns; markup comes back unescaped by the parser, with the
// control character as U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cases, Variant,
    testing::Values(VariantCase{"star_between_two_rooms_takes_no_number",
                                "AULA",
                                "AULA_star_between.DBF",
                                "AULAT",
                                {"AULAF ID=1 ABREV=A1 NOMBRE=Uno EDIFICIO=1 MAXALUM=10",
                                 "AULAF ID=2 ABREV=A2 NOMBRE=Dos EDIFICIO=1 MAXALUM=20"}},
                    VariantCase{
                        "teachers_without_email_all_placeholders", "PROF", "PROF_no_email_all_stars.DBF", "PROFT", {}},
                    VariantCase{"lower_case_column_names_and_no_code_page",
                                "PROF",
                                "PROF_lower_case_names.dbf",
                                "PROFT",
                                {"PROFF ID=1 ABREV=AEG NOMBRE=Aitziber Etxeberria Goñi DEPART=Matemáticas "
                                 "EMAIL=aetxeberria@educacion.navarra.es"}},
                    VariantCase{"maxalum_as_text",
                                "GRUP",
                                "GRUP_maxalum_text.DBF",
                                "GRUPT",
                                {"GRUPF ID=1 ABREV=1A CURSO=1 GRUPO=A MAXALUM=25 NIVEL=ESO TURNO=M DESCRIP=1º ESO A"}},
                    VariantCase{"empty_assignments_without_their_columns", "Asig", "empty_Asig.DBF", "ASIGT", {}},
                    VariantCase{"empty_timetable_without_its_columns", "SOLUC", "empty_SOLUC.DBF", "SOLUCT", {}},
                    VariantCase{"markup_and_control_characters",
                                "NOMASG",
                                "NOMASG_markup.DBF",
                                "NOMASIGT",
                                {"NOMASIGF ID=1 ABREV=A&B NOMBRE=Física \"<2>\" y 'química'\xEF\xBF\xBD ACTIV=1,5"}}),
    test_support::CaseName{});

// The timetable's rows as the file holds them, byte for byte: each kind of text a column can
// store, in the code pages that decode it.
struct TimetableCase {
  const char* name;
  const char* variant;
  // Compared as raw bytes, so escaping and encoding are checked exactly as the file holds them.
  std::vector<std::string> lines;  // between <SOLUCT> and </SOLUCT>, without the tabs and "\n"
};
void PrintTo(const TimetableCase& row, std::ostream* out) { *out << row.name; }

class TimetableText : public School, public testing::WithParamInterface<TimetableCase> {
 protected:
  // Reads the file itself rather than parsing it, since a parser would hide which characters were
  // escaped and how.
  std::vector<std::string> TimetableLines() const {
    std::ifstream file(output_, std::ios::binary);
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(file, line);) {
      // Checked before adding, so the closing tag is never collected.
      if (line == "\t</SOLUCT>") break;
      // The opening tag is not collected either, because inside turns true only after this test on
      // its own line.
      if (inside) lines.push_back(line.substr(line.find_first_not_of('\t')));
      if (line == "\t<SOLUCT>") inside = true;
    }
    return lines;
  }
};

TEST_P(TimetableText, IsWrittenAsTheseBytes) {
  Replace("SOLUC", GetParam().variant);
  Run();
  EXPECT_EQ(TimetableLines(), GetParam().lines);
}

// One plain row shared by the Windows-1252 and DOS 850 cases.
const std::string kPlainRow =
    "<SOLUCF ASIG=\"MAT 1\" AULA=\"A11\" CODGRUPO=\"1ESOA\" CURSO=\"1\" DIA=\"1\" GRUPO=\"A\" HORA=\"12\" "
    "NIVEL=\"ESO\" PROF=\"AEG\" SESIONES=\"1\" TAREA=\"\" TURNO=\"M\"/>";
// &, <, > and " are escaped; the apostrophe stays as it is, as the value is in double quotes.
const std::string kMarkupAndAccentsRow =
    "<SOLUCF ASIG=\"A&amp;B\" AULA=\"&lt;1&gt;\" CODGRUPO=\"&quot;1ºA&quot;\" CURSO=\"Ñ\" DIA=\"é\" GRUPO=\"'\" "
    "HORA=\"&gt;\" NIVEL=\"Ç&amp;ü\" PROF=\"Goñi\" SESIONES=\"½\" TAREA=\"ÀÿÐ\" TURNO=\"ª\"/>";

// The same text in two code pages must give the same bytes, so decoding follows each file's own
// code page; a code page not decoded still writes blank columns as empty values.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimetableText,
    testing::Values(
        // The third record: text cut at a NUL, leading blanks kept, trailing ones dropped,
        // controls escaped or replaced, DEL as it is, 0x81 as U+0081. The fourth: the same
        // rules in a record of plain ASCII alone; the fifth and sixth, one other byte each.
        TimetableCase{
            "windows_1252_every_kind_of_byte",
            "SOLUC_texts.DBF",
            {kPlainRow, kMarkupAndAccentsRow,
             "<SOLUCF ASIG=\" A1\" AULA=\"\" CODGRUPO=\"1A\" CURSO=\"&#9;1\" DIA=\"\x7F\" "
             "GRUPO=\"\xEF\xBF\xBD\" HORA=\"\xC2\x81\" NIVEL=\"ESO\" PROF=\"\" SESIONES=\"1\" TAREA=\"ét\" "
             "TURNO=\"&quot;\"/>",
             "<SOLUCF ASIG=\" A1\" AULA=\"\" CODGRUPO=\"1ESOAB\" CURSO=\"2\" DIA=\"\x7F\" GRUPO=\"B\" HORA=\"34\" "
             "NIVEL=\"BACH\" PROF=\"ZZZ\" SESIONES=\"12\" TAREA=\"ab\" TURNO=\"T\"/>",
             "<SOLUCF ASIG=\"MAT 2\" AULA=\"A12\" CODGRUPO=\"1ESOB\" CURSO=\"1\" DIA=\"2\" GRUPO=\"B\" HORA=\"3\" "
             "NIVEL=\"ESO\" PROF=\"Pé\" SESIONES=\"1\" TAREA=\"\" TURNO=\"M\"/>",
             "<SOLUCF ASIG=\"MAT 3\" AULA=\"A13\" CODGRUPO=\"1ESOC\" CURSO=\"1\" DIA=\"3\" GRUPO=\"C\" HORA=\"4\" "
             "NIVEL=\"ESO\" PROF=\"PQ\" SESIONES=\"1\" TAREA=\"\" TURNO=\"&amp;\"/>"}},
        TimetableCase{"dos_850", "SOLUC_cp850.DBF", {kPlainRow, kMarkupAndAccentsRow}},
        TimetableCase{"undecoded_code_page_with_blank_columns",
                      "SOLUC_cp932_blank.DBF",
                      {"<SOLUCF ASIG=\"\" AULA=\"\" CODGRUPO=\"\" CURSO=\"\" DIA=\"\" GRUPO=\"\" HORA=\"\" "
                       "NIVEL=\"\" PROF=\"\" SESIONES=\"\" TAREA=\"\" TURNO=\"\"/>"}}),
    test_support::CaseName{});

// Text in a code page this program does not decode reads while it is ASCII; the first byte
// beyond ASCII stops the run.
TEST_F(School, TimetableInACodePageNotDecodedStopsTheRunAtItsFirstOtherByte) {
  // While every byte is ASCII, a table in that code page exports without error.
  Replace("SOLUC", "SOLUC_cp932.DBF");
  EXPECT_EQ(ErrorOfRun(), "(no error)");
  EXPECT_EQ(Sections()["SOLUCT"].size(), 1u);

  // Removing the output lets the last check show that the failing run wrote nothing.
  fs::remove(output_);
  const fs::path soluc = folder_ / "drive_c" / "ptemp" / "SOLUC.DBF";
  std::fstream table(soluc, std::ios::in | std::ios::out | std::ios::binary);
  table.seekp(449 + 2);  // the second letter of the first record's ASIG
  // A byte beyond ASCII in that code page must stop the run with a message naming the field, the
  // record and the code page.
  table.put('\x82');
  table.close();
  const std::string error = ErrorOfRun();
  EXPECT_NE(error.find("el campo 'ASIG' del registro 1 tiene el byte 0x82"), std::string::npos) << error;
  EXPECT_NE(error.find("usa la página de códigos 932"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(output_));
}

// Six keys in the map show that every section is written even with no rows.
TEST_F(School, AllTablesEmptyGiveSixEmptySections) {
  for (const char* table : {"Asig", "NOMASG", "PROF", "GRUP", "AULA", "SOLUC"})
    Replace(table, std::string("empty_") + table + ".DBF");
  Run();
  const auto sections = Sections();
  EXPECT_EQ(sections.size(), 6u);
  for (const auto& [name, rows] : sections) EXPECT_TRUE(rows.empty()) << name;
}

struct FailureCase {
  const char* name;
  const char* table;
  const char* variant;
  const char* message;
};
void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

// Runs the School fixture once per table that must make the export fail.
class Failure : public School, public testing::WithParamInterface<FailureCase> {};

// The rows before the failure were written to a temporary file beside the output: it goes, and
// an existing output stays as it was.
TEST_P(Failure, StopsTheRunAndWritesNothing) {
  Replace(GetParam().table, GetParam().variant);
  EXPECT_EQ(ErrorOfRun(), GetParam().message);
  // The folder being empty shows the temporary file of written rows was removed.
  EXPECT_TRUE(fs::is_empty(output_.parent_path()));
  { std::ofstream(output_) << "antiguo"; }
  // A second run over an existing output must fail the same way and leave that file as it was.
  EXPECT_EQ(ErrorOfRun(), GetParam().message);
  std::ifstream kept(output_);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "antiguo");
  // Exactly one entry: the old output, with no temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(output_.parent_path()), fs::directory_iterator()), 1);
}

// A missing column, a column of the wrong type, and a blank text that cannot be a whole number
// each end the run with their own message.
INSTANTIATE_TEST_SUITE_P(Cases, Failure,
                         testing::Values(FailureCase{"teacher_without_email", "PROF", "PROF_no_email.DBF",
                                                     "wwTableProfesor: No se encuentra el campo 'EMAIL'"},
                                         FailureCase{"maxalum_logical", "GRUP", "GRUP_maxalum_logical.DBF",
                                                     "No se puede acceder el campo 'MAXALUM' como tipo Integer"},
                                         FailureCase{"maxalum_text_empty", "GRUP", "GRUP_maxalum_text_blank.DBF",
                                                     "'' no es un valor entero válido"}),
                         test_support::CaseName{});

TEST_F(School, TimetableMissingFromItsFolderStopsAfterTheOtherFiveTables) {
  // The program folder is not where the timetable is looked up, so the message names the drive_c
  // path.
  fs::rename(folder_ / "drive_c" / "ptemp" / "SOLUC.DBF", folder_ / "SOLUC.DBF");
  const std::string error = ErrorOfRun();
  EXPECT_NE(error.find((folder_ / "drive_c" / "ptemp" / "SOLUC.DBF").string()), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(output_));
  // The five other tables are opened and read before the timetable fails, and all are closed again
  // after it.
  for (const educa::SourceTable* table :
       {&tables_.asig, &tables_.nomAsg, &tables_.profesor, &tables_.grupos, &tables_.aulas})
    EXPECT_FALSE(table->Active()) << table->Name();
  EXPECT_FALSE(tables_.soluc.Active());
}

TEST_F(School, MissingOutputFolderFailsAfterReadingEverything) {
  // The folder is missing, so writing fails only once every table has been read.
  output_ = folder_ / "no-existe" / "horario.xml";
  EXPECT_EQ(ErrorOfRun(),
            "No se puede escribir el archivo " + output_.string() + ": No existe el fichero o el directorio");
  EXPECT_FALSE(fs::exists(output_));
  // Tables are closed even when the write fails.
  EXPECT_FALSE(tables_.soluc.Active());
  // A table's fault is the one the user reads, as the tables are read before the file fails.
  Replace("PROF", "PROF_no_email.DBF");
  // With a table fault and an unwritable file together, the table's message is the one reported.
  EXPECT_EQ(ErrorOfRun(), "wwTableProfesor: No se encuentra el campo 'EMAIL'");
}

TEST_F(School, ExistingOutputIsReplacedWhole) {
  { std::ofstream(output_) << std::string(100000, 'x'); }
  Run();
  EXPECT_EQ(Sections().size(), 6u);
}

// Both runs use the same fixed time stamp and tables, so any difference would show the output
// depends on something else.
TEST_F(School, TwoRunsGiveTheSameBytes) {
  Run();
  std::ifstream first(output_, std::ios::binary);
  const std::string a((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
  Run();
  std::ifstream second(output_, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(second)), std::istreambuf_iterator<char>());
  EXPECT_EQ(a, b);
}

TEST_F(School, AssignmentsAreFoxProWhenAFoxProFileLiesBeside) {
  Run();
  // Without an index file beside it the table opens as dBase.
  EXPECT_EQ(tables_.asig.OpenedType(), educa::TableType::DBase);
  // A lower-case index name still counts for Asig.DBF, as names match regardless of case.
  std::ofstream(folder_ / "asig.cdx") << "";
  std::ofstream(folder_ / "NOMASG.CDX") << "";
  Run();
  EXPECT_EQ(tables_.asig.OpenedType(), educa::TableType::FoxPro);
  // An index beside NOMASG does not change its type, so the FoxPro switch applies to the
  // assignments alone.
  EXPECT_EQ(tables_.nomAsg.OpenedType(), educa::TableType::DBase);
}

TEST_F(School, FileNamesMatchWithoutRegardToCase) {
  // Both file names and the folder on c: change case; all three must still be found.
  fs::rename(folder_ / "Asig.DBF", folder_ / "ASIG.DBF");
  fs::rename(folder_ / "PROF.DBF", folder_ / "prof.dbf");
  fs::rename(folder_ / "drive_c" / "ptemp", folder_ / "drive_c" / "PTEMP");
  Run();
  EXPECT_EQ(Sections().at("PROFT").size(), 3u);
}

}  // namespace

namespace {

// The records a walk has left behind are let go from memory as it goes; walking the table
// again, as a run after a failure does, reads them all the same.
TEST(SourceTableWalk, ReadsTheSameRecordsAfterTheMemoryBehindWasLetGo) {
  // Opens the sample school's timetable directly, outside any export run.
  educa::SourceTable table("wwTableSoluc", "SOLUC", educa::TableType::DBase, true,
                           std::string(SAMPLE_SCHOOL) + "/drive_c/ptemp");
  table.Open();
  // Each row joins three columns of a record, enough to tell records apart when the walks are
  // compared.
  const auto walk = [&table] {
    std::vector<std::string> rows;
    for (table.First(); !table.Eof(); table.Next())
      rows.push_back(table.FieldByName("CODGRUPO").AsString() + table.FieldByName("HORA").AsString() +
                     table.FieldByName("PROF").AsString());
    return rows;
  };
  const std::vector<std::string> first = walk();
  // Over a thousand records is enough that the first walk lets go of earlier records before it
  // ends.
  ASSERT_GT(first.size(), 1000u);  // many pages of records
  // The second walk reads those released records again and must give the same rows in the same
  // order.
  EXPECT_EQ(walk(), first);
}

}  // namespace
