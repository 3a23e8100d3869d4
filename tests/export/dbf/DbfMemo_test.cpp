// SPDX-License-Identifier: GPL-3.0-or-later
// Memo files: found beside the table in any case, missing, and damaged.
#include "DbfTestSupport.h"

#include "export/dbf/DbfFile.h"
#include "export/dbf/MemoFile.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace educa::dbf::test {
namespace {

// The memo files of the in-memory table /ruta/TABLA.DBF: beside it, in its folder as written.
const std::string kDbtBeside = "/ruta/TABLA.DBT";
// The FoxPro cases expect this path and the dBase cases the .DBT one above; each is the table's
// path with only its extension changed.
const std::string kFptBeside = "/ruta/TABLA.FPT";

// MemoPath gives the name the memo has on disk, not one built from the table's name: both tables
// here differ in case from their memo files.
TEST(DbfMemoFile, IsFoundBesideTheTableWhateverItsCase) {
  const DbfFile fixture = DbfFile::Open(FixturePath("Asig.DBF"));
  // The fixture table is Asig.DBF and its memo ASIG.FPT, so a lookup that only swapped the
  // extension would miss it.
  EXPECT_EQ(fixture.MemoPath(), FixturePath("ASIG.FPT"));

  // A lower-case table beside an upper-case memo file.
  TempFolder folder;
  // Only the table is written in lower case; the upper-case name written next is the one MemoPath
  // must report.
  const std::string table = folder.Write("prof.dbf", FixtureBytes("KINDS3.DBF"));
  folder.Write("PROF.DBT", FixtureBytes("KINDS3.DBT"));
  const DbfFile file = DbfFile::Open(table);
  EXPECT_EQ(file.MemoPath(), folder.Path("PROF.DBT"));
  // Reading the memo shows the file that was found is the one used: the value keeps its CR LF and
  // its two trailing blanks.
  EXPECT_EQ(ReadDescribed(file, 0, "NOTAS"), "text:Línea uno\r\nLínea dos: 5 €  ");
}

// A table with no memo column reports an empty MemoPath rather than a guessed path.
TEST(DbfMemoFile, ATableWithoutMemoColumnsLooksForNone) {
  EXPECT_EQ(DbfFile::Open(FixturePath("PLAIN3.DBF")).MemoPath(), "");
}

// One table per memo format, copied alone into an empty folder, and the memo column to read from
// it.
struct MissingCase {
  const char* name;
  const char* table;
  const char* column;
  const char* expectedMemo;  // the name the message gives
};

// Lets gtest print a case by its name when a parameterized test fails.
std::ostream& operator<<(std::ostream& out, const MissingCase& c) { return out << c.name; }

class DbfMissingMemoFile : public ::testing::TestWithParam<MissingCase> {};

// Opening the table and reading its first column must work without the memo file. Only reading the
// memo column throws, and the message names the column, the table and the memo path the reader
// expected.
TEST_P(DbfMissingMemoFile, IsAnErrorOnlyWhenAMemoIsRead) {
  const MissingCase& c = GetParam();
  TempFolder folder;
  // The table keeps its fixture name, so the memo expected is the fixture's memo name in the same
  // folder.
  const std::string table = folder.Write(c.table, FixtureBytes(c.table));
  const DbfFile file = DbfFile::Open(table);
  EXPECT_NE(ReadDescribed(file, 0, file.Columns()[0].name), "null");
  std::string scratch;
  EXPECT_THROW_MSG(file.Read(0, *file.FindColumn(c.column), scratch), DbfError,
                   "No se puede leer el campo '" + std::string(c.column) + "' de la tabla " + table +
                       ": falta su archivo de memo " + folder.Path(c.expectedMemo));
}

// When the memo file is missing, the path named keeps the table's stem as written. Asig.DBF yields
// Asig.FPT here, although the fixture's real memo is ASIG.FPT.
INSTANTIATE_TEST_SUITE_P(Tables, DbfMissingMemoFile,
                         ::testing::Values(MissingCase{"DBaseIII", "KINDS3.DBF", "NOTAS", "KINDS3.DBT"},
                                           MissingCase{"DBaseIV", "DB4.DBF", "NOTAS", "DB4.DBT"},
                                           MissingCase{"FoxPro2", "Asig.DBF", "NOTAS", "Asig.FPT"},
                                           MissingCase{"VisualFoxPro", "VFP.DBF", "NOTAS", "VFP.FPT"}),
                         CaseName());

// A memo column whose pointer is blank never needs the memo file, so the file's absence is no
// error.
TEST(DbfMissingMemoFile, NoMemoToReadNeedsNoFile) {
  TempFolder folder;
  Bytes table = FixtureBytes("KINDS3.DBF");
  // PutField needs the column layout, which is taken from the table together with its memo.
  // Writing an empty pointer blanks record 0's NOTAS, the form that reads as null.
  PutField(table, FromBytes(table, FixtureBytes("KINDS3.DBT")), 0, "NOTAS", "");
  // Only the changed table goes to disk, with no .DBT beside it.
  const DbfFile file = DbfFile::Open(folder.Write("KINDS3.DBF", table));
  EXPECT_EQ(ReadDescribed(file, 0, "NOTAS"), "null");
}

// A table built from bytes alone has no memo, and the message names the .DBT path that would sit
// beside it.
TEST(DbfMissingMemoFile, InMemoryTableWithoutMemoBytes) {
  std::string scratch;
  const DbfFile file = FromBytes(FixtureBytes("KINDS3.DBF"));
  // Column 5 is NOTAS, the sixth and last column of KINDS3.DBF.
  EXPECT_THROW_MSG(
      file.Read(0, 5, scratch), DbfError,
      "No se puede leer el campo 'NOTAS' de la tabla /ruta/TABLA.DBF: falta su archivo de memo " + kDbtBeside);
}

// A directory with the memo's name is found but cannot be opened as a file. The message differs
// from the missing-file one and ends with the reason the open failed.
TEST(DbfMissingMemoFile, AFolderInPlaceOfTheMemoFile) {
  TempFolder folder;
  const std::string table = folder.Write("KINDS3.DBF", FixtureBytes("KINDS3.DBF"));
  std::filesystem::create_directory(folder.Path("KINDS3.DBT"));
  const DbfFile file = DbfFile::Open(table);
  std::string scratch;
  EXPECT_THROW_MSG(file.Read(0, 5, scratch), DbfError,
                   "No se puede leer el campo 'NOTAS' de la tabla " + table +
                       ": no se puede abrir su archivo de memo " + folder.Path("KINDS3.DBT") + ": Es un directorio");
}

// ---------------------------------------------------------------------------------------------
// Damaged memo files and pointers, made from the fixtures' bytes. Each reads record 1's memo.

struct DamageCase {
  const char* name;
  const char* table;
  const char* memo;
  // Receives both byte copies, so a case can damage either the pointer in the table or the memo
  // file itself.
  std::function<void(Bytes& table, Bytes& memo)> damage;
  // The whole expected message, compared exactly.
  std::string message;
};

std::ostream& operator<<(std::ostream& out, const DamageCase& c) { return out << c.name; }

class DbfDamagedMemo : public ::testing::TestWithParam<DamageCase> {};

// Each case starts from fresh fixture bytes, damages them, and reads record 0's NOTAS from a table
// built in memory; the read must throw the case's message.
TEST_P(DbfDamagedMemo, IsAClearErrorWhenRead) {
  const DamageCase& c = GetParam();
  Bytes table = FixtureBytes(c.table);
  Bytes memo = FixtureBytes(c.memo);
  c.damage(table, memo);
  const DbfFile file = FromBytes(table, memo);
  std::string scratch;
  EXPECT_THROW_MSG(file.Read(0, *file.FindColumn("NOTAS"), scratch), DbfError, c.message);
}

// Writes the text of record 0's NOTAS pointer. The layout used to find the column comes from the
// table paired with the named fixture memo.
void SetPointer(Bytes& table, const char* fixture, const char* pointer) {
  PutField(table, FromBytes(table, FixtureBytes(fixture)), 0, "NOTAS", pointer);
}

// Blocks here are 512 bytes, since block 1 starts at byte 512. Block 9 would start at 9 * 512 =
// 4608, past the file's 2751 bytes. 9999999999 is more than 32 bits hold and is still reported
// whole. A pointer with a letter, or with a blank between its digits, blames the table rather than
// the memo file. Cutting the memo to 517 bytes leaves block 1 with five bytes of text and no end
// mark.
INSTANTIATE_TEST_SUITE_P(
    DBaseIII, DbfDamagedMemo,
    ::testing::Values(
        DamageCase{"PointerPastTheEnd", "KINDS3.DBF", "KINDS3.DBT",
                   [](Bytes& table, Bytes&) { SetPointer(table, "KINDS3.DBT", "         9"); },
                   "El archivo de memo " + kDbtBeside +
                       " está dañado: el campo 'NOTAS' del registro 1 apunta al bloque "
                       "9, fuera del archivo, que tiene 2751 bytes"},
        DamageCase{"PointerOfTheLargestBlock", "KINDS3.DBF", "KINDS3.DBT",
                   [](Bytes& table, Bytes&) { SetPointer(table, "KINDS3.DBT", "9999999999"); },
                   "El archivo de memo " + kDbtBeside +
                       " está dañado: el campo 'NOTAS' del registro 1 apunta al bloque "
                       "9999999999, fuera del archivo, que tiene 2751 bytes"},
        DamageCase{"PointerWithLetters", "KINDS3.DBF", "KINDS3.DBT",
                   [](Bytes& table, Bytes&) { SetPointer(table, "KINDS3.DBT", "        1x"); },
                   "La tabla /ruta/TABLA.DBF está dañada: el campo 'NOTAS' del registro 1 no tiene un número de bloque "
                   "de memo válido"},
        DamageCase{"PointerWithBlankInside", "KINDS3.DBF", "KINDS3.DBT",
                   [](Bytes& table, Bytes&) { SetPointer(table, "KINDS3.DBT", "       1 2"); },
                   "La tabla /ruta/TABLA.DBF está dañada: el campo 'NOTAS' del registro 1 no tiene un número de bloque "
                   "de memo válido"},
        DamageCase{"TextCutBeforeItsEnd", "KINDS3.DBF", "KINDS3.DBT", [](Bytes&, Bytes& memo) { memo.resize(512 + 5); },
                   "El archivo de memo " + kDbtBeside +
                       " está dañado: el memo del bloque 1 no termina antes del final "
                       "del archivo"}),
    CaseName());

// Block 1's length is a little-endian 32-bit value 4 bytes into the block. 100000 runs past the
// file, and 4 is shorter than the block's own 8-byte header. DB4K's blocks are 1024 bytes, so its
// 3072-byte file holds blocks 0 to 2, and block 3 would start exactly at the file's end.
INSTANTIATE_TEST_SUITE_P(
    DBaseIV, DbfDamagedMemo,
    ::testing::Values(DamageCase{"LengthPastTheEnd", "DB4.DBF", "DB4.DBT",
                                 [](Bytes&, Bytes& memo) { PutLe32(memo, 512 + 4, 100000); },
                                 "El archivo de memo " + kDbtBeside +
                                     " está dañado: el memo del bloque 1 anuncia 100000 bytes, pero el "
                                     "archivo sólo tiene 1536 a partir de él"},
                      DamageCase{"LengthShorterThanItsHeader", "DB4.DBF", "DB4.DBT",
                                 [](Bytes&, Bytes& memo) { PutLe32(memo, 512 + 4, 4); },
                                 "El archivo de memo " + kDbtBeside +
                                     " está dañado: el memo del bloque 1 anuncia 4 bytes, menos que "
                                     "los 8 de su propia cabecera"},
                      DamageCase{"PointerPastTheEndInLargerBlocks", "DB4K.DBF", "DB4K.DBT",
                                 [](Bytes& table, Bytes&) { SetPointer(table, "DB4K.DBT", "3"); },
                                 "El archivo de memo " + kDbtBeside +
                                     " está dañado: el campo 'NOTAS' del registro 1 apunta al bloque "
                                     "3, fuera del archivo, que tiene 3072 bytes"}),
    CaseName());

// Asig's record 0 memo is block 4, which begins at byte 512, so its blocks are 128 bytes and 9 *
// 128 = 1152 passes the 1056-byte file. The length is big-endian. Cutting the file to 518 bytes
// leaves block 4 less than its 8-byte header. Bytes 6 and 7 of the file header hold the block
// size, and a 5-byte file cannot hold that header. Visual FoxPro's pointer is a 4-byte binary
// integer, whose largest value is 4294967295.
INSTANTIATE_TEST_SUITE_P(
    FoxPro, DbfDamagedMemo,
    ::testing::Values(
        DamageCase{"LengthPastTheEnd", "Asig.DBF", "ASIG.FPT",
                   [](Bytes&, Bytes& memo) { memo.at(512 + 5) = 1; },  // big-endian 0x00010014
                   "El archivo de memo " + kFptBeside +
                       " está dañado: el memo del bloque 4 anuncia 65556 bytes, pero el "
                       "archivo sólo tiene 536 a partir de él"},
        DamageCase{"PointerPastTheEnd", "Asig.DBF", "ASIG.FPT",
                   [](Bytes& table, Bytes&) { SetPointer(table, "ASIG.FPT", "         9"); },
                   "El archivo de memo " + kFptBeside +
                       " está dañado: el campo 'NOTAS' del registro 1 apunta al bloque "
                       "9, fuera del archivo, que tiene 1056 bytes"},
        DamageCase{"BlockHeaderCutByTheEnd", "Asig.DBF", "ASIG.FPT", [](Bytes&, Bytes& memo) { memo.resize(512 + 6); },
                   "El archivo de memo " + kFptBeside +
                       " está dañado: el campo 'NOTAS' del registro 1 apunta al bloque "
                       "4, fuera del archivo, que tiene 518 bytes"},
        DamageCase{"BlockSizeZero", "Asig.DBF", "ASIG.FPT", [](Bytes&, Bytes& memo) { memo.at(6) = memo.at(7) = 0; },
                   "El archivo de memo " + kFptBeside + " está dañado: la cabecera anuncia bloques de 0 bytes"},
        DamageCase{"TooShortForItsHeader", "Asig.DBF", "ASIG.FPT", [](Bytes&, Bytes& memo) { memo.resize(5); },
                   "El archivo de memo " + kFptBeside +
                       " está dañado: el archivo sólo tiene 5 bytes y no le cabe la "
                       "cabecera"},
        DamageCase{"BinaryPointerPastTheEnd", "VFP.DBF", "VFP.FPT",
                   [](Bytes& table, Bytes&) {
                     // The column offset comes from an unchanged layout built with the real memo.
                     const DbfFile layout = FromBytes(table, FixtureBytes("VFP.FPT"));
                     // A record's first byte is its deletion flag, so field offsets count from the
                     // byte after it.
                     PutLe32(table, RecordStart(table, 0) + 1 + layout.Columns()[*layout.FindColumn("NOTAS")].offset,
                             0xFFFFFFFF);
                   },
                   "El archivo de memo " + kFptBeside +
                       " está dañado: el campo 'NOTAS' del registro 1 apunta al bloque "
                       "4294967295, fuera del archivo, que tiene 1416 bytes"}),
    CaseName());

// ---------------------------------------------------------------------------------------------
// What a memo declares costs nothing until its bytes are there: its text ends at its first NUL
// and nothing past it is read; and no text is read past MemoFile::kMaxMemoText.

struct DeclaredLengthCase {
  const char* name;
  const char* table;
  const char* memo;
  std::size_t lengthAt;  // where record 1's memo block keeps its length
  // True for FoxPro, whose block lengths are stored most significant byte first; dBase IV stores
  // its lengths little-endian.
  bool bigEndian;
};

std::ostream& operator<<(std::ostream& out, const DeclaredLengthCase& c) { return out << c.name; }

class DbfMemoDeclaredLength : public ::testing::TestWithParam<DeclaredLengthCase> {};

// Writes length at c.lengthAt in the format's byte order. In big-endian order bits 31 to 24 come
// first, so 0xFFFFFFF0 becomes FF FF FF F0.
void PutLength(Bytes& memo, const DeclaredLengthCase& c, std::uint32_t length) {
  if (!c.bigEndian) return PutLe32(memo, c.lengthAt, length);
  for (int i = 0; i < 4; ++i) memo.at(c.lengthAt + i) = static_cast<std::uint8_t>(length >> (24 - 8 * i));
}

// Nearly 4 GB declared, in a file that holds them (sparse: NULs after the text).
TEST_P(DbfMemoDeclaredLength, GigabytesDeclaredAreReadOnlyToTheTextsEnd) {
  const DeclaredLengthCase& c = GetParam();
  TempFolder folder;
  folder.Write(c.table, FixtureBytes(c.table));
  Bytes memo = FixtureBytes(c.memo);
  // The text as the fixture stores it is read before the length changes and serves as the expected
  // result.
  const std::string text = ReadDescribed(FromBytes(FixtureBytes(c.table), memo), 0, "NOTAS");
  // Declares 4294967280 bytes, nearly 4 GB.
  PutLength(memo, c, 0xFFFFFFF0u);
  const std::string memoPath = folder.Write(c.memo, memo);
  // lengthAt + 4 is where the text starts, so the file ends exactly where the declared length does
  // and no past-the-end error can fire. resize_file fills the added bytes with zeros.
  std::filesystem::resize_file(memoPath, c.lengthAt + 4 + 0xFFFFFFF0ull);
  // Opened from disk rather than built from bytes, so the test measures what reading the real file
  // costs.
  const DbfFile file = DbfFile::Open(folder.Path(c.table));
  EXPECT_EQ(ReadDescribed(file, 0, "NOTAS"), text);
#ifndef _WIN32
  rusage usage{};
  ASSERT_EQ(::getrusage(RUSAGE_SELF, &usage), 0);
  // ru_maxrss is the process's peak resident size. 256 * 1024 kilobytes is 256 MiB, far below the
  // 4 GB declared.
  EXPECT_LT(usage.ru_maxrss, 256 * 1024) << "kilobytes at most in memory at once";
#endif
}

// Both lengths sit at byte 516, because dBase IV's block 1 and FoxPro's block 4 each start at byte
// 512 and keep their length 4 bytes in.
INSTANTIATE_TEST_SUITE_P(Formats, DbfMemoDeclaredLength,
                         ::testing::Values(DeclaredLengthCase{"DBaseIV", "DB4.DBF", "DB4.DBT", 512 + 4, false},
                                           DeclaredLengthCase{"FoxPro", "Asig.DBF", "ASIG.FPT", 512 + 4, true}),
                         CaseName());

// The limit applies both when a dBase III memo has no end mark and when a FoxPro block declares a
// length that large. The messages show that kMaxMemoText is 16777216.
TEST(DbfMemoText, LongerThanTheProgramReadsIsRefusedNamingTheField) {
  // 16777217, one byte past the limit.
  constexpr std::size_t kTooLong = MemoFile::kMaxMemoText + 1;
  const struct {
    const char* name;
    const char* table;
    const char* memo;
    std::function<void(Bytes& memo)> lengthen;
    std::string message;
  } cases[] = {
      {"DBaseIII_without_its_end_mark", "KINDS3.DBF", "KINDS3.DBT",
       [](Bytes& memo) {
         // Truncating to 512 bytes keeps only the header. The block-1 text appended next is all
         // 'x', with no end mark.
         memo.resize(512);
         memo.resize(512 + kTooLong, 'x');
       },
       "No se puede leer la tabla /ruta/TABLA.DBF: el memo del campo 'NOTAS' del registro 1 (bloque 1 de " +
           kDbtBeside + ") pasa de 16777216 bytes, más de lo que este programa lee de un memo"},
      {"FoxPro_declaring_it", "Asig.DBF", "ASIG.FPT",
       [](Bytes& memo) {
         // Keeps the file header and block 4's 8-byte header.
         memo.resize(512 + 8);
         memo.resize(512 + 8 + kTooLong, 'x');
         // Big-endian length: 16777217 gives the bytes 01 00 00 01.
         for (int i = 0; i < 4; ++i) memo.at(512 + 4 + i) = static_cast<std::uint8_t>(kTooLong >> (24 - 8 * i));
       },
       "No se puede leer la tabla /ruta/TABLA.DBF: el memo del campo 'NOTAS' del registro 1 (bloque 4 de " +
           kFptBeside + ") pasa de 16777216 bytes, más de lo que este programa lee de un memo"},
  };
  // A plain loop over the two cases; SCOPED_TRACE names the failing case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes memo = FixtureBytes(c.memo);
    c.lengthen(memo);
    const DbfFile file = FromBytes(FixtureBytes(c.table), memo);
    std::string scratch;
    EXPECT_THROW_MSG(file.Read(0, *file.FindColumn("NOTAS"), scratch), DbfError, c.message);
  }
}

}  // namespace
}  // namespace educa::dbf::test
