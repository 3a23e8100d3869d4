// SPDX-License-Identifier: GPL-3.0-or-later
// Tables that cannot be opened or are damaged: each gives its own message, never a crash.
#include "DbfTestSupport.h"

#include "export/dbf/DbfFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace educa::dbf::test {
namespace {

// ---------------------------------------------------------------------------------------------
// Damage made from PLAIN3.DBF's bytes: 129 bytes of header (3 columns), 3 records of 19 bytes,
// the final EOF byte; 187 bytes in all.

struct DamageCase {
  // `damage` edits the fixture's bytes in place before opening. `what` is the tail of the message
  // after the fixed prefix, which names the path FromBytes gives the table.
  const char* name;
  const char* fixture;
  std::function<void(Bytes&)> damage;
  std::string what;  // after "La tabla /ruta/TABLA.DBF está dañada: "
};

// Prints the case's name in failure messages.
std::ostream& operator<<(std::ostream& out, const DamageCase& c) { return out << c.name; }

class DbfDamagedTable : public ::testing::TestWithParam<DamageCase> {};

// Every case must fail at opening, not at a later read, with the damage described in the message.
TEST_P(DbfDamagedTable, IsRefusedAtOpenWithWhatIsWrong) {
  const DamageCase& c = GetParam();
  Bytes table = FixtureBytes(c.fixture);
  c.damage(table);
  EXPECT_THROW_MSG(FromBytes(table), DbfError, "La tabla /ruta/TABLA.DBF está dañada: " + c.what);
}

// Where descriptor `index` (from 0) begins.
constexpr std::size_t Descriptor(std::size_t index) { return 32 + 32 * index; }

// Traced against PLAIN3.DBF (129-byte header, 187 bytes in all). A header length of 400 is past
// the file's 187 bytes. Putting 0x0D at the first descriptor leaves no columns, so the fields
// occupy only the 1-byte deletion flag against the 19 announced. A header length of 80 (32 + 32 +
// 16) holds only half of the second descriptor. Widening the first column to 200 makes the fields
// occupy 209, since that column was 10 bytes wide.
INSTANTIATE_TEST_SUITE_P(
    Header, DbfDamagedTable,
    ::testing::Values(DamageCase{"EmptyFile", "PLAIN3.DBF", [](Bytes& b) { b.clear(); }, "el archivo está vacío"},
                      DamageCase{"ShorterThanTheFixedHeader", "PLAIN3.DBF", [](Bytes& b) { b.resize(31); },
                                 "el archivo sólo tiene 31 bytes, menos que los 32 de la cabecera"},
                      DamageCase{"HeaderLengthBelowTheFixedPart", "PLAIN3.DBF", [](Bytes& b) { PutLe16(b, 8, 20); },
                                 "la cabecera anuncia 20 bytes, menos que los 32 de su parte fija"},
                      DamageCase{"HeaderLengthPastTheFile", "PLAIN3.DBF", [](Bytes& b) { PutLe16(b, 8, 400); },
                                 "la cabecera anuncia 400 bytes, pero el archivo sólo tiene 187"},
                      DamageCase{"TruncatedInTheHeader", "PLAIN3.DBF", [](Bytes& b) { b.resize(100); },
                                 "la cabecera anuncia 129 bytes, pero el archivo sólo tiene 100"},
                      DamageCase{"NoColumnsInLongRecords", "PLAIN3.DBF", [](Bytes& b) { b.at(Descriptor(0)) = 0x0D; },
                                 "la cabecera anuncia registros de 19 bytes, pero sus campos ocupan 1"},
                      DamageCase{"OtherTerminatorWithRoomLeft", "PLAIN3.DBF",
                                 [](Bytes& b) {
                                   // The terminator at 128 (32 + 3 × 32) becomes 0x00, and 16
                                   // bytes are inserted after it. The reader then takes byte 128
                                   // as a fourth descriptor, which needs up to byte 160 but finds
                                   // a header of only 129 + 16 = 145 bytes.
                                   b.at(Descriptor(3)) = 0x00;  // the 0x0D, with 16 bytes of header after it
                                   b.insert(b.begin() + Descriptor(3) + 1, 16, 0);
                                   // The header length grows by the same 16 bytes, so nothing but
                                   // the missing terminator is wrong.
                                   PutLe16(b, 8, Le16(b, 8) + 16);
                                 },
                                 "la descripción del campo 4 no cabe en la cabecera de 145 bytes"},
                      DamageCase{"DescriptorCutByTheHeaderLength", "PLAIN3.DBF",
                                 [](Bytes& b) { PutLe16(b, 8, 32 + 32 + 16); },
                                 "la descripción del campo 2 no cabe en la cabecera de 80 bytes"},
                      DamageCase{"ColumnOfLengthZero", "PLAIN3.DBF", [](Bytes& b) { b.at(Descriptor(1) + 16) = 0; },
                                 "el campo 'EDAD' tiene longitud 0"},
                      DamageCase{"RecordLengthLongerThanTheColumns", "PLAIN3.DBF", [](Bytes& b) { PutLe16(b, 10, 20); },
                                 "la cabecera anuncia registros de 20 bytes, pero sus campos ocupan 19"},
                      DamageCase{"RecordLengthShorterThanTheColumns", "PLAIN3.DBF", [](Bytes& b) { PutLe16(b, 10, 1); },
                                 "la cabecera anuncia registros de 1 bytes, pero sus campos ocupan 19"},
                      DamageCase{"ColumnWiderThanWritten", "PLAIN3.DBF",
                                 [](Bytes& b) { b.at(Descriptor(0) + 16) = 200; },
                                 "la cabecera anuncia registros de 19 bytes, pero sus campos ocupan 209"}),
    CaseName());

// The record count is the 32-bit field at offset 4. Room is counted in whole records after the
// header. The full file has (187 − 129) / 19 = 3. Cut to 172 bytes, it has 43 / 19 = 2. Cut to
// 129, it has 0. The largest count must still give its own message with the number unchanged.
INSTANTIATE_TEST_SUITE_P(
    Records, DbfDamagedTable,
    ::testing::Values(
        DamageCase{"MoreRecordsThanTheFileHolds", "PLAIN3.DBF", [](Bytes& b) { PutLe32(b, 4, 120); },
                   "la cabecera anuncia 120 registros de 19 bytes, pero el archivo sólo tiene sitio para 3"},
        DamageCase{"LargestRecordCount", "PLAIN3.DBF", [](Bytes& b) { PutLe32(b, 4, 0xFFFFFFFF); },
                   "la cabecera anuncia 4294967295 registros de 19 bytes, pero el archivo sólo tiene sitio para 3"},
        DamageCase{"TruncatedInTheLastRecord", "PLAIN3.DBF", [](Bytes& b) { b.resize(129 + 2 * 19 + 5); },
                   "la cabecera anuncia 3 registros de 19 bytes, pero el archivo sólo tiene sitio para 2"},
        DamageCase{"TruncatedAfterTheHeader", "PLAIN3.DBF", [](Bytes& b) { b.resize(129); },
                   "la cabecera anuncia 3 registros de 19 bytes, pero el archivo sólo tiene sitio para 0"}),
    CaseName());

// VFP.DBF: 10 columns, then _NullFlags (2 bytes) as the 11th descriptor.
INSTANTIATE_TEST_SUITE_P(VisualFoxPro, DbfDamagedTable,
                         ::testing::Values(DamageCase{
                             "MoreNullableColumnsThanNullFlagsHold", "VFP.DBF",
                             [](Bytes& b) {
                               // Each of the ten columns is marked nullable with bit 0x02 of its
                               // flags byte at offset 18. _NullFlags is then shrunk to one byte,
                               // which holds 8 marks.
                               for (std::size_t column = 0; column < 10; ++column)
                                 b.at(Descriptor(column) + 18) |= 0x02;
                               b.at(Descriptor(10) + 16) = 1;  // _NullFlags of one byte
                               // The record length drops by the byte taken from _NullFlags, so the
                               // length check still passes and the null-flag check is the one that
                               // fails.
                               PutLe16(b, 10, Le16(b, 10) - 1);
                             },
                             "el campo _NullFlags sólo tiene sitio para 8 marcas, pero sus campos piden 10"}),
                         CaseName());

// DB7INT.DBF: 68 bytes of header, one 48-byte descriptor, the terminator; 117 bytes in all.
constexpr std::size_t Descriptor7(std::size_t index) { return 68 + 48 * index; }

// In dBase 7 layout, the descriptor cut leaves 68 + 40 = 108 bytes, 40 of the descriptor's 48.
// Writing 5 at offset 33 of the descriptor makes the fields occupy 5 + 1 flag byte = 6, against
// the 5 the header announces.
INSTANTIATE_TEST_SUITE_P(
    DBase7, DbfDamagedTable,
    ::testing::Values(DamageCase{"HeaderLengthBelowTheFixedPart", "DB7INT.DBF", [](Bytes& b) { PutLe16(b, 8, 60); },
                                 "la cabecera anuncia 60 bytes, menos que los 68 de su parte fija"},
                      DamageCase{"DescriptorCutByTheHeaderLength", "DB7INT.DBF",
                                 [](Bytes& b) { PutLe16(b, 8, Descriptor7(0) + 40); },
                                 "la descripción del campo 1 no cabe en la cabecera de 108 bytes"},
                      DamageCase{"LongerColumn", "DB7INT.DBF", [](Bytes& b) { b.at(Descriptor7(0) + 33) = 5; },
                                 "la cabecera anuncia registros de 5 bytes, pero sus campos ocupan 6"}),
    CaseName());

// Neither reading of a character column's length fills the record: the message gives the one
// that takes the decimals byte as the high byte.
TEST(DbfDamagedTable, CharacterLengthThatNoReadingFits) {
  // ALTURA has length 8 and decimals 2. Read plainly, the fields occupy 23 bytes. With the
  // decimals byte as the high byte, ALTURA is 2 × 256 + 8 = 520 bytes, and the fields occupy 23 −
  // 8 + 520 = 535. Neither equals the 24 written here, so the message reports the 535.
  Bytes table = FixtureBytes("EXCELC.DBF");  // records of 23 bytes; ALTURA: C(8), decimals 2
  PutLe16(table, 10, 24);
  EXPECT_THROW_MSG(FromBytes(table), DbfError,
                   "La tabla /ruta/TABLA.DBF está dañada: la cabecera anuncia registros de 24 bytes, pero sus campos "
                   "ocupan 535");
}

// A dBase II table is refused as unsupported, not damaged, whether opened from disk (message with
// "leer" and the path) or from bytes (kind Unsupported).
TEST(DbfUnsupportedTable, DBaseIIIsNamedAsSuch) {
  EXPECT_THROW_MSG(DbfFile::Open(FixturePath("DBASE2.DBF")), DbfError,
                   "No se puede leer la tabla " + FixturePath("DBASE2.DBF") +
                       ": las tablas de dBase II no son compatibles con este programa");
  try {
    FromBytes(FixtureBytes("DBASE2.DBF"));
    FAIL() << "no error";
  } catch (const DbfError& error) {
    EXPECT_EQ(error.ErrorKind(), DbfError::Kind::Unsupported);
  }
}

// The damage is only found when the record is read. Opening the same bytes succeeds.
TEST(DbfDamagedTable, VarcharLengthPastItsColumnIsAnErrorWhenRead) {
  Bytes table = FixtureBytes("VARCHAR.DBF");
  const DbfFile layout = FromBytes(table);
  const Column& nombre = layout.Columns()[*layout.FindColumn("NOMBRE")];
  // Skipping the deletion flag (+1), this addresses the last byte of NOMBRE in record 0. It is set
  // to 10, more than the 9 bytes the message says fit beside that length byte.
  table.at(RecordStart(table, 0) + 1 + nombre.offset + nombre.length - 1) = 10;
  const DbfFile file = FromBytes(table);
  std::string scratch;
  EXPECT_THROW_MSG(file.Read(0, 0, scratch), DbfError,
                   "La tabla /ruta/TABLA.DBF está dañada: el campo 'NOMBRE' del registro 1 dice tener 10 bytes, pero "
                   "sólo le caben 9");
}

// The error carries its kind, the path given to FromBytes, and the offset of the field found
// wrong: 4, the record count.
TEST(DbfDamagedTable, ErrorTellsKindAndOffset) {
  Bytes table = FixtureBytes("PLAIN3.DBF");
  PutLe32(table, 4, 120);
  try {
    FromBytes(table);
    FAIL() << "no error";
  } catch (const DbfError& error) {
    EXPECT_EQ(error.ErrorKind(), DbfError::Kind::Damaged);
    EXPECT_EQ(error.Path(), "/ruta/TABLA.DBF");
    EXPECT_EQ(error.Offset(), 4u);
  }
}

// ---------------------------------------------------------------------------------------------
// Files on disk.

TEST(DbfOpenFile, MissingFile) {
  TempFolder folder;
  const std::string path = folder.Path("NOEXISTE.DBF");
  // The part after the path is the operating system's text for the failure, so the expected text
  // follows the message language the tests run under.
  EXPECT_THROW_MSG(DbfFile::Open(path), DbfError,
                   "No se puede abrir la tabla " + path + ": No existe el fichero o el directorio");
}

TEST(DbfOpenFile, FolderInPlaceOfTheTable) {
  TempFolder folder;
  const std::string path = folder.Path("CARPETA.DBF");
  // A folder with the table's name must give an opening error, not a damage one.
  std::filesystem::create_directory(path);
  EXPECT_THROW_MSG(DbfFile::Open(path), DbfError, "No se puede abrir la tabla " + path + ": Es un directorio");
}

// The bytes are made by a function when the test runs, so each test writes its own fresh copy.
struct DiskCase {
  const char* name;
  std::function<Bytes()> bytes;
  std::string what;
};

std::ostream& operator<<(std::ostream& out, const DiskCase& c) { return out << c.name; }

class DbfDamagedFileOnDisk : public ::testing::TestWithParam<DiskCase> {};

// The bytes go to a real file, so the message must name that file's actual path instead of the one
// FromBytes uses.
TEST_P(DbfDamagedFileOnDisk, NamesTheFile) {
  TempFolder folder;
  const std::string path = folder.Write("PROF.DBF", GetParam().bytes());
  EXPECT_THROW_MSG(DbfFile::Open(path), DbfError, "La tabla " + path + " está dañada: " + GetParam().what);
}

// Cut at 150 bytes, the file leaves 150 − 129 = 21 bytes after the header, room for only one
// 19-byte record.
INSTANTIATE_TEST_SUITE_P(
    Files, DbfDamagedFileOnDisk,
    ::testing::Values(DiskCase{"Empty", [] { return Bytes(); }, "el archivo está vacío"},
                      DiskCase{"TenBytes", [] { return Bytes(10, 0x03); },
                               "el archivo sólo tiene 10 bytes, menos que los 32 de la cabecera"},
                      DiskCase{"Truncated",
                               [] {
                                 Bytes b = FixtureBytes("PLAIN3.DBF");
                                 b.resize(150);
                                 return b;
                               },
                               "la cabecera anuncia 3 registros de 19 bytes, pero el archivo sólo tiene sitio para 1"}),
    CaseName());

}  // namespace
}  // namespace educa::dbf::test
