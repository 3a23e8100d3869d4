// SPDX-License-Identifier: GPL-3.0-or-later
// Reading tables written by other tools: every column kind, code pages, names, deleted records.
#include "DbfTestSupport.h"

#include "export/dbf/DbfFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace educa::dbf::test {
namespace {

// ---------------------------------------------------------------------------------------------
// One value of one fixture, read through Open (from the file on disk).

struct FixtureValueCase {
  const char* name;
  const char* table;
  // Zero-based index; the reader's messages call index 0 record 1.
  std::size_t record;
  const char* column;
  std::string expected;  // as Describe() writes it
};

std::ostream& operator<<(std::ostream& out, const FixtureValueCase& c) { return out << c.name; }

class DbfFixtureValue : public ::testing::TestWithParam<FixtureValueCase> {};

// Each value is read from the fixture on disk through Open, so any memo file beside the table is
// found as in real use.
TEST_P(DbfFixtureValue, ReadsAsTheWritingToolStoredIt) {
  const FixtureValueCase& c = GetParam();
  const DbfFile file = DbfFile::Open(FixturePath(c.table));
  EXPECT_EQ(ReadDescribed(file, c.record, c.column), c.expected);
}

// Seventy copies of the ten digits make 700 characters, more than a 512-byte block, so a memo
// holding them spans two blocks.
const std::string kLongDigits = [] {
  std::string text;
  for (int i = 0; i < 70; ++i) text += "0123456789";
  return text;
}();

// Concatenates text the given number of times; zero or fewer times gives an empty string.
std::string Repeat(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// Blank character values read as empty text, but blank numeric, float, logical and date values
// read as null. Trailing blanks are cut from character values yet kept in memos. CLIPPER.DBF's
// LARGO is 300 characters wide, so the N column after it reads correctly only if that full width
// is used.
INSTANTIATE_TEST_SUITE_P(
    DBaseIII, DbfFixtureValue,
    ::testing::Values(
        FixtureValueCase{"CharacterKeepsInnerBlanks", "KINDS3.DBF", 0, "NOMBRE", "text:Peña  Álvarez"},
        FixtureValueCase{"CharacterFillingItsWidth", "KINDS3.DBF", 3, "NOMBRE", "text:ABCDEFGHIJKLMNOPQRST"},
        FixtureValueCase{"AllBlankCharacterIsEmptyText", "KINDS3.DBF", 1, "NOMBRE", "text:"},
        FixtureValueCase{"Numeric", "KINDS3.DBF", 0, "CANTIDAD", "number:1234.5"},
        FixtureValueCase{"NegativeNumeric", "KINDS3.DBF", 3, "CANTIDAD", "number:-7"},
        FixtureValueCase{"BlankNumericIsNull", "KINDS3.DBF", 1, "CANTIDAD", "null"},
        FixtureValueCase{"Float", "KINDS3.DBF", 0, "RATIO", "number:-0.125"},
        FixtureValueCase{"SmallFloat", "KINDS3.DBF", 3, "RATIO", "number:1e-04"},
        FixtureValueCase{"BlankFloatIsNull", "KINDS3.DBF", 1, "RATIO", "null"},
        FixtureValueCase{"LogicalTrue", "KINDS3.DBF", 0, "ACTIVO", "logical:true"},
        FixtureValueCase{"LogicalFalse", "KINDS3.DBF", 3, "ACTIVO", "logical:false"},
        FixtureValueCase{"UnsetLogicalIsNull", "KINDS3.DBF", 1, "ACTIVO", "null"},
        FixtureValueCase{"LeapDay", "KINDS3.DBF", 0, "FECHA", "date:2024-02-29"},
        FixtureValueCase{"Date", "KINDS3.DBF", 3, "FECHA", "date:1999-12-31"},
        FixtureValueCase{"BlankDateIsNull", "KINDS3.DBF", 1, "FECHA", "null"},
        FixtureValueCase{"MemoKeepsLineBreaksAndTrailingBlanks", "KINDS3.DBF", 0, "NOTAS",
                         "text:Línea uno\r\nLínea dos: 5 €  "},
        FixtureValueCase{"MemoOverTwoBlocks", "KINDS3.DBF", 3, "NOTAS", "text:" + kLongDigits + "ñ"},
        FixtureValueCase{"EmptyMemo", "KINDS3.DBF", 1, "NOTAS", "text:"},
        FixtureValueCase{"ShapelibCharacter", "PLAIN3.DBF", 1, "NOMBRE", "text:Luis"},
        FixtureValueCase{"ShapelibInteger", "PLAIN3.DBF", 1, "EDAD", "number:41"},
        FixtureValueCase{"ShapelibDecimal", "PLAIN3.DBF", 1, "ALTURA", "number:1.8"},
        FixtureValueCase{"ClipperLongCharacter", "CLIPPER.DBF", 0, "LARGO", "text:" + std::string(297, 'x') + "fin"},
        FixtureValueCase{"AfterClipperLongCharacter", "CLIPPER.DBF", 0, "N", "number:5"}),
    CaseName());

// DB4K.DBF stores its memos in 1024-byte blocks, where the 701-byte digit text is smaller than one
// block. Record 2 has no memo and reads as null.
INSTANTIATE_TEST_SUITE_P(
    DBaseIV, DbfFixtureValue,
    ::testing::Values(FixtureValueCase{"Memo", "DB4.DBF", 0, "NOTAS", "text:memo de dBase IV"},
                      FixtureValueCase{"MemoOverTwoBlocks", "DB4.DBF", 1, "NOTAS", "text:" + kLongDigits + "ñ"},
                      FixtureValueCase{"NoMemo", "DB4.DBF", 2, "NOTAS", "null"},
                      FixtureValueCase{"MemoInBlocksOf1024", "DB4K.DBF", 0, "NOTAS", "text:memo de dBase IV"},
                      FixtureValueCase{"SecondMemoInBlocksOf1024", "DB4K.DBF", 1, "NOTAS", "text:" + kLongDigits + "ñ"},
                      FixtureValueCase{"CharacterBesideMemo", "DB4K.DBF", 2, "NOMBRE", "text:tres"}),
    CaseName());

// Asig.DBF's memo is ASIG.FPT, which differs in case from the table. Forty copies of "Física "
// make 280 characters, more than two of its 128-byte blocks, and the last copy's trailing blank is
// kept.
INSTANTIATE_TEST_SUITE_P(FoxPro2, DbfFixtureValue,
                         ::testing::Values(FixtureValueCase{"Character", "Asig.DBF", 0, "ASIG", "text:MAT"},
                                           FixtureValueCase{"MemoFromFptOfOtherCase", "Asig.DBF", 0, "NOTAS",
                                                            "text:Matemáticas: álgebra"},
                                           FixtureValueCase{"MemoOverSeveralBlocks", "Asig.DBF", 2, "NOTAS",
                                                            "text:" + Repeat("Física ", 40)},
                                           FixtureValueCase{"EmptyMemo", "Asig.DBF", 1, "NOTAS", "text:"},
                                           FixtureValueCase{"Numeric", "Asig.DBF", 0, "HORAS", "number:4"},
                                           FixtureValueCase{"BlankNumericIsNull", "Asig.DBF", 1, "HORAS", "null"},
                                           FixtureValueCase{"Float", "Asig.DBF", 2, "PESO", "number:0.25"}),
                         CaseName());

// In Visual FoxPro a blank character value is empty text, while a blank numeric value and a zero
// date-time are null. Currency reads as its stored 64-bit integer. Varchar values keep their
// trailing blanks, and a null varchar reads as null.
INSTANTIATE_TEST_SUITE_P(
    VisualFoxPro, DbfFixtureValue,
    ::testing::Values(FixtureValueCase{"Character", "VFP.DBF", 0, "NOMBRE", "text:Pérez"},
                      FixtureValueCase{"BlankCharacterNotNull", "VFP.DBF", 3, "NOMBRE", "text:"},
                      FixtureValueCase{"Numeric", "VFP.DBF", 0, "IMPORTE", "number:12.5"},
                      FixtureValueCase{"BlankNumericIsNull", "VFP.DBF", 1, "IMPORTE", "null"},
                      FixtureValueCase{"ZeroNumeric", "VFP.DBF", 3, "IMPORTE", "number:0"},
                      FixtureValueCase{"Integer", "VFP.DBF", 0, "ENTERO", "integer:7"},
                      FixtureValueCase{"NegativeInteger", "VFP.DBF", 1, "ENTERO", "integer:-1"},
                      FixtureValueCase{"Double", "VFP.DBF", 0, "DOBLE", "number:2.25"},
                      FixtureValueCase{"NegativeDouble", "VFP.DBF", 1, "DOBLE", "number:-0.5"},
                      FixtureValueCase{"Currency", "VFP.DBF", 0, "PRECIO", "currency:31416"},
                      FixtureValueCase{"NegativeCurrency", "VFP.DBF", 1, "PRECIO", "currency:-123456"},
                      FixtureValueCase{"DateTime", "VFP.DBF", 0, "MOMENTO", "datetime:2024-02-29 13:45:30.000"},
                      FixtureValueCase{"ZeroDateTimeIsNull", "VFP.DBF", 1, "MOMENTO", "null"},
                      FixtureValueCase{"MidnightDateTime", "VFP.DBF", 3, "MOMENTO", "datetime:2000-01-01 00:00:00.000"},
                      FixtureValueCase{"MemoWithBinaryPointer", "VFP.DBF", 0, "NOTAS", "text:memo vfp ñ"},
                      FixtureValueCase{"Logical", "VFP.DBF", 0, "ACTIVO", "logical:true"},
                      FixtureValueCase{"UnsetLogicalIsNull", "VFP.DBF", 1, "ACTIVO", "null"},
                      FixtureValueCase{"Date", "VFP.DBF", 0, "FECHA", "date:2023-12-31"},
                      FixtureValueCase{"VarcharShorterThanItsColumn", "VARCHAR.DBF", 0, "NOMBRE", "text:Ana"},
                      FixtureValueCase{"VarcharKeepsItsTrailingBlanks", "VARCHAR.DBF", 1, "NOMBRE", "text:Ana  "},
                      FixtureValueCase{"NullVarchar", "VARCHAR.DBF", 2, "NOMBRE", "null"},
                      FixtureValueCase{"VarcharFillingItsColumn", "VARCHAR.DBF", 3, "NOMBRE", "text:abcdefghiñ"},
                      FixtureValueCase{"CharacterAfterVarchar", "VARCHAR.DBF", 0, "CODIGO", "text:X1"},
                      FixtureValueCase{"NullCharacterAfterVarbinary", "VARCHAR.DBF", 1, "CODIGO", "null"},
                      FixtureValueCase{"CharacterWithNullBitClear", "VARCHAR.DBF", 3, "CODIGO", "text:FULL"}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    CodePages, DbfFixtureValue,
    ::testing::Values(FixtureValueCase{"Windows1252", "KINDS3.DBF", 0, "NOMBRE", "text:Peña  Álvarez"},
                      FixtureValueCase{"Dos437", "CP437.DBF", 0, "TEXTO", "text:Año: café, niño ¿qué? ü ½"},
                      FixtureValueCase{"Dos850", "CP850.DBF", 0, "TEXTO", "text:Niño pingüino: ÁÉÍÓÚ ñÑ ¿¡ ª º"},
                      FixtureValueCase{"Dos852", "CP852.DBF", 0, "TEXTO", "text:Łódź, žluťoučký kůň"},
                      FixtureValueCase{"Windows1250", "CP1250.DBF", 0, "TEXTO", "text:Zażółć gęślą jaźń"},
                      FixtureValueCase{"Windows1251", "CP1251.DBF", 0, "TEXTO", "text:Привет, мир! Ёё"},
                      FixtureValueCase{"BytesWindows1252LeavesUndefined", "UNDEF.DBF", 0, "TEXTO",
                                       "text:a\u0081b\u008dc\u008fd\u0090e\u009df"}),
    CaseName());

// dBase 7 (level 7): 48-byte field descriptors after a 68-byte header. Its long (I), autoincrement
// (+) and double (O) are stored big-endian with the sign bit flipped (a negative double has all its
// bits inverted) so that the bytes sort as the values; a timestamp (@) is a big-endian double of
// milliseconds since the day before 1 January of year 1.
INSTANTIATE_TEST_SUITE_P(
    DBase7, DbfFixtureValue,
    ::testing::Values(
        FixtureValueCase{"LongOne", "DB7INT.DBF", 0, "ENTERO", "integer:1"},
        FixtureValueCase{"LongMinusOne", "DB7INT.DBF", 1, "ENTERO", "integer:-1"},
        FixtureValueCase{"LongThousands", "DB7INT.DBF", 2, "ENTERO", "integer:123456"},
        FixtureValueCase{"NegativeLongThousands", "DB7INT.DBF", 3, "ENTERO", "integer:-123456"},
        FixtureValueCase{"LargestLong", "DB7INT.DBF", 4, "ENTERO", "integer:2147483647"},
        FixtureValueCase{"SmallestWrittenLong", "DB7INT.DBF", 5, "ENTERO", "integer:-2147483647"},
        FixtureValueCase{"LongZero", "DB7INT.DBF", 6, "ENTERO", "integer:0"},
        FixtureValueCase{"NegativeDouble", "DB7DBL.DBF", 0, "IMPORTE", "number:-1234.5"},
        FixtureValueCase{"SmallNegativeDouble", "DB7DBL.DBF", 1, "IMPORTE", "number:-0.001"},
        FixtureValueCase{"PositiveDouble", "DB7DBL.DBF", 3, "IMPORTE", "number:987.25"},
        FixtureValueCase{"ZeroDouble", "DB7DBL.DBF", 4, "IMPORTE", "number:0"},
        FixtureValueCase{"DeletedTimestamp", "DB7TS.DBF", 0, "MOMENTO", "datetime:1583-01-01 00:00:00.000"},
        FixtureValueCase{"TimestampOfTheFirstDay", "DB7TS.DBF", 1, "MOMENTO", "datetime:0001-01-01 00:00:00.000"},
        FixtureValueCase{"TimestampAfterFebruaryOf1900", "DB7TS.DBF", 2, "MOMENTO", "datetime:1900-03-01 00:00:00.000"},
        FixtureValueCase{"TimestampEndingLeapDay2000", "DB7TS.DBF", 3, "MOMENTO", "datetime:2000-02-29 23:59:59.999"},
        FixtureValueCase{"TimestampOfTheLastDay", "DB7TS.DBF", 4, "MOMENTO", "datetime:9999-12-31 23:59:59.000"},
        FixtureValueCase{"BlankTimestampIsNull", "DB7TS.DBF", 5, "MOMENTO", "null"},
        FixtureValueCase{"Character", "DB7KINDS.DBF", 0, "texto", "text:tiza"},
        FixtureValueCase{"Numeric", "DB7KINDS.DBF", 1, "importe_pedido", "number:-987654.32"},
        FixtureValueCase{"Logical", "DB7KINDS.DBF", 0, "activo", "logical:true"},
        FixtureValueCase{"Date", "DB7KINDS.DBF", 1, "fecha", "date:2099-12-31"},
        FixtureValueCase{"Long", "DB7KINDS.DBF", 0, "cantidad", "integer:123456789"},
        FixtureValueCase{"NegativeLong", "DB7KINDS.DBF", 1, "cantidad", "integer:-42"},
        FixtureValueCase{"TimestampWithMilliseconds", "DB7KINDS.DBF", 0, "momento", "datetime:2025-03-14 09:30:15.250"},
        FixtureValueCase{"LateTimestamp", "DB7KINDS.DBF", 1, "momento", "datetime:2099-12-31 23:59:59.000"},
        FixtureValueCase{"LargeDouble", "DB7KINDS.DBF", 0, "doble", "number:12345678901234568"},
        FixtureValueCase{"SmallDouble", "DB7KINDS.DBF", 2, "doble", "number:0.1"},
        FixtureValueCase{"Autoincrement", "DB7KINDS.DBF", 2, "numero", "integer:3"},
        FixtureValueCase{"AutoincrementBeforeFieldProperties", "DB7PROPS.DBF", 0, "ID", "integer:1"},
        FixtureValueCase{"NameWithBlanks", "DB7PROPS.DBF", 0, "Peso en kg", "number:12.5"},
        FixtureValueCase{"CharacterInTheDriversCodePage", "DB7PROPS.DBF", 1, "Nombre", "text:Sillón de café"}),
    CaseName());

// Tables of other writers whose headers bend the rules: a character column with decimals (Excel),
// FoxPro character columns longer than 255, descriptors ended by another byte than 0x0D.
INSTANTIATE_TEST_SUITE_P(
    OtherWriters, DbfFixtureValue,
    ::testing::Values(FixtureValueCase{"ExcelCharacterBeforeIt", "EXCELC.DBF", 1, "CODIGO", "text:GIMNASIO"},
                      FixtureValueCase{"ExcelCharacterWithDecimals", "EXCELC.DBF", 0, "ALTURA", "text:12.50"},
                      FixtureValueCase{"ExcelBlankCharacterWithDecimals", "EXCELC.DBF", 1, "ALTURA", "text:"},
                      FixtureValueCase{"ExcelNumericAfterIt", "EXCELC.DBF", 1, "PLAZAS", "number:120"},
                      FixtureValueCase{"FoxProLongCharacter", "FOXLONGC.DBF", 0, "RUTA",
                                       "text:C:\\Horarios\\" + Repeat("curso\\", 47) + "final!"},
                      FixtureValueCase{"FoxProLongerCharacter", "FOXLONGC.DBF", 0, "NOTAS",
                                       "text:" + Repeat("Notas ", 166) + "fin!"},
                      FixtureValueCase{"FoxProCharacterAfterLongOnes", "FOXLONGC.DBF", 0, "CLAVE",
                                       "text:" + std::string(254, 'k') + "z"},
                      FixtureValueCase{"FoxProLastCharacter", "FOXLONGC.DBF", 1, "TIPO", "text:FAT"},
                      FixtureValueCase{"FoxProAutoincrement", "FOXLONGC.DBF", 1, "ID", "integer:2"},
                      FixtureValueCase{"TerminatorLineFeed", "TERM0A.DBF", 2, "Z", "number:12"},
                      FixtureValueCase{"TerminatorNul", "TERM00.DBF", 3, "alumnos", "number:52"},
                      FixtureValueCase{"NullableWithoutNullFlags", "MAZOVIA.DBF", 0, "TEXTO", "text:Dzien dobry"},
                      FixtureValueCase{"AsciiOfAnUndecodedCodePage", "MAZOVIA.DBF", 1, "DIA", "text:2025-11-11"}),
    CaseName());

// ---------------------------------------------------------------------------------------------
// What the header says, per fixture.

struct HeaderCase {
  const char* table;
  // The header's first byte, the same byte the unreadable-kind cases overwrite.
  std::uint8_t version;
  // 0 where the header declares a character set the reader does not know.
  int codePage;
  bool foxPro;
  // The count the header gives, not one derived from the file's size, as the layout cases show.
  std::size_t records;
};

std::ostream& operator<<(std::ostream& out, const HeaderCase& c) { return out << c.table; }

class DbfHeader : public ::testing::TestWithParam<HeaderCase> {};

// Checks each header field of a fixture; Path must return the path given to Open.
TEST_P(DbfHeader, GivesVersionCodePageAndRecordCount) {
  const HeaderCase& c = GetParam();
  const DbfFile file = DbfFile::Open(FixturePath(c.table));
  EXPECT_EQ(file.Version(), c.version);
  EXPECT_EQ(file.CodePage(), c.codePage);
  EXPECT_EQ(file.IsFoxPro(), c.foxPro);
  EXPECT_EQ(file.RecordCount(), c.records);
  EXPECT_EQ(file.Path(), FixturePath(c.table));
}

// The same version byte can carry different code pages: the dBase 7 tables take theirs from a
// driver name, MAZOVIA.DBF gets 620 and FOXLONGC.DBF gets 0. NOCOLS.DBF has one record although it
// has no columns.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, DbfHeader,
    ::testing::Values(HeaderCase{"KINDS3.DBF", 0x83, 1252, false, 4}, HeaderCase{"PLAIN3.DBF", 0x03, 1252, false, 3},
                      HeaderCase{"CLIPPER.DBF", 0x03, 1252, false, 1}, HeaderCase{"DB4.DBF", 0x8B, 1252, false, 3},
                      HeaderCase{"Asig.DBF", 0xF5, 1252, true, 3}, HeaderCase{"VFP.DBF", 0x30, 1252, true, 4},
                      HeaderCase{"VARCHAR.DBF", 0x32, 1252, true, 4}, HeaderCase{"CP437.DBF", 0x03, 437, false, 1},
                      HeaderCase{"CP850.DBF", 0x03, 850, false, 1}, HeaderCase{"CP852.DBF", 0x03, 852, false, 1},
                      HeaderCase{"CP1250.DBF", 0x03, 1250, false, 1}, HeaderCase{"CP1251.DBF", 0x03, 1251, false, 1},
                      // dBase 7 names its code page in the header: DB866RU0, DBWINUS0, DB437US0.
                      HeaderCase{"DB7INT.DBF", 0x04, 866, false, 7}, HeaderCase{"DB7KINDS.DBF", 0x8C, 1252, false, 4},
                      HeaderCase{"DB7PROPS.DBF", 0x04, 437, false, 3}, HeaderCase{"MAZOVIA.DBF", 0x30, 620, true, 2},
                      HeaderCase{"FOXLONGC.DBF", 0x31, 0, true, 2}, HeaderCase{"NOCOLS.DBF", 0x03, 1252, false, 1}));

// ---------------------------------------------------------------------------------------------
// Columns.

std::vector<std::string> Names(const DbfFile& file) {
  // Column names in table order, exactly as Columns() lists them.
  std::vector<std::string> names;
  for (const Column& column : file.Columns()) names.push_back(column.name);
  return names;
}

// Offsets count from the first field byte and each is the sum of the widths before it: 0, 20, 20 +
// 9 = 29, 29 + 12 = 41, 42, 50.
TEST(DbfColumns, DBaseColumnsLieOneAfterTheOther) {
  const DbfFile file = DbfFile::Open(FixturePath("KINDS3.DBF"));
  const std::vector<Column>& columns = file.Columns();
  ASSERT_EQ(columns.size(), 6u);
  const struct {
    const char* name;
    char type;
    ColumnKind kind;
    std::uint32_t offset, length;
    std::uint8_t decimals;
  } expected[] = {{"NOMBRE", 'C', ColumnKind::Character, 0, 20, 0}, {"CANTIDAD", 'N', ColumnKind::Numeric, 20, 9, 2},
                  {"RATIO", 'F', ColumnKind::Float, 29, 12, 4},     {"ACTIVO", 'L', ColumnKind::Logical, 41, 1, 0},
                  {"FECHA", 'D', ColumnKind::Date, 42, 8, 0},       {"NOTAS", 'M', ColumnKind::Memo, 50, 10, 0}};
  for (std::size_t i = 0; i < columns.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(columns[i].name, expected[i].name);
    EXPECT_EQ(columns[i].type, expected[i].type);
    EXPECT_EQ(columns[i].kind, expected[i].kind);
    EXPECT_EQ(columns[i].offset, expected[i].offset);
    EXPECT_EQ(columns[i].length, expected[i].length);
    EXPECT_EQ(columns[i].decimals, expected[i].decimals);
    // No dBase III column is nullable.
    EXPECT_FALSE(columns[i].nullable);
  }
}

// The hidden _NullFlags column is neither listed nor findable, and only the four columns that own
// a null bit are marked nullable.
TEST(DbfColumns, VisualFoxProHidesNullFlagsAndMarksNullableColumns) {
  const DbfFile file = DbfFile::Open(FixturePath("VFP.DBF"));
  EXPECT_EQ(Names(file), (std::vector<std::string>{"NOMBRE", "IMPORTE", "ENTERO", "DOBLE", "PRECIO", "MOMENTO", "NOTAS",
                                                   "ACTIVO", "FECHA", "FOTO"}));
  std::vector<std::string> nullable;
  for (const Column& column : file.Columns()) {
    if (column.nullable) nullable.push_back(column.name);
  }
  EXPECT_EQ(nullable, (std::vector<std::string>{"NOMBRE", "IMPORTE", "MOMENTO", "ACTIVO"}));
  // DOBLE, the fourth column.
  EXPECT_EQ(file.Columns()[3].kind, ColumnKind::Double);
  EXPECT_EQ(file.Columns()[9].kind, ColumnKind::General);
  // Not findable even by its exact name.
  EXPECT_FALSE(file.FindColumn("_NullFlags").has_value());
}

TEST(DbfColumns, DBase7DescriptorsGiveNameTypeAndLength) {
  const DbfFile file = DbfFile::Open(FixturePath("DB7KINDS.DBF"));
  const struct {
    const char* name;
    char type;
    ColumnKind kind;
    std::uint32_t offset, length;
  } expected[] = {{"texto", 'C', ColumnKind::Character, 0, 12},  {"importe_pedido", 'N', ColumnKind::Numeric, 12, 10},
                  {"notas", 'M', ColumnKind::Memo, 22, 10},      {"activo", 'L', ColumnKind::Logical, 32, 1},
                  {"fecha", 'D', ColumnKind::Date, 33, 8},       {"ratio", 'F', ColumnKind::Float, 41, 10},
                  {"foto", 'G', ColumnKind::General, 51, 10},    {"datos", 'B', ColumnKind::BinaryMemo, 61, 10},
                  {"cantidad", 'I', ColumnKind::Integer, 71, 4}, {"momento", '@', ColumnKind::DateTime, 75, 8},
                  {"doble", 'O', ColumnKind::Double, 83, 8},     {"numero", '+', ColumnKind::Integer, 91, 4}};
  const std::vector<Column>& columns = file.Columns();
  ASSERT_EQ(columns.size(), std::size(expected));
  for (std::size_t i = 0; i < columns.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(columns[i].name, expected[i].name);
    EXPECT_EQ(columns[i].type, expected[i].type);
    EXPECT_EQ(columns[i].kind, expected[i].kind);
    EXPECT_EQ(columns[i].offset, expected[i].offset);
    EXPECT_EQ(columns[i].length, expected[i].length);
  }
  // importe_pedido keeps its two decimals.
  EXPECT_EQ(file.Columns()[1].decimals, 2);
  // Only the file name is compared, so the path of the fixture folder does not matter.
  EXPECT_EQ(std::filesystem::path(file.MemoPath()).filename(), "DB7KINDS.DBT");
}

// A character column's length is its length byte, or that byte and the decimals byte as the high
// byte (Clipper, FoxPro): the reading under which the columns fill the header's record length.
struct LengthCase {
  const char* table;
  const char* column;
  std::uint32_t length;
  // 0 when the decimals byte was read as the high byte of the length.
  std::uint8_t decimals;
};

std::ostream& operator<<(std::ostream& out, const LengthCase& c) { return out << c.table << " " << c.column; }

class DbfCharacterLength : public ::testing::TestWithParam<LengthCase> {};

// Looks the column up by name and checks both its width and its decimals.
TEST_P(DbfCharacterLength, IsTheReadingThatFillsTheRecord) {
  const DbfFile file = DbfFile::Open(FixturePath(GetParam().table));
  const Column& column = file.Columns().at(*file.FindColumn(GetParam().column));
  EXPECT_EQ(column.length, GetParam().length);
  EXPECT_EQ(column.decimals, GetParam().decimals);
}

// Worked through the rule above: RUTA at 300 is 1 * 256 + 44, and NOTAS at 1000 is 3 * 256 + 232,
// each reporting 0 decimals. Excel's ALTURA keeps width 8 and 2 decimals, because reading those
// bytes as 2 * 256 + 8 = 520 would not fill its record.
INSTANTIATE_TEST_SUITE_P(Writers, DbfCharacterLength,
                         ::testing::Values(LengthCase{"EXCELC.DBF", "ALTURA", 8, 2},
                                           LengthCase{"FOXLONGC.DBF", "RUTA", 300, 0},
                                           LengthCase{"FOXLONGC.DBF", "NOTAS", 1000, 0},
                                           LengthCase{"FOXLONGC.DBF", "CLAVE", 255, 0},
                                           LengthCase{"CLIPPER.DBF", "LARGO", 300, 0}));

TEST(DbfColumns, ATableWithoutColumnsHasRecordsWithoutFields) {
  const DbfFile file = DbfFile::Open(FixturePath("NOCOLS.DBF"));
  EXPECT_TRUE(file.Columns().empty());
  EXPECT_EQ(file.RecordCount(), 1u);
  EXPECT_EQ(file.NextLiveRecord(0), 0u);
  EXPECT_EQ(file.FindColumn("NOMBRE"), std::nullopt);
  // The record is one byte long: only its deletion flag.
  EXPECT_EQ(file.RecordBytes(0).size(), 1u);

  // A shapefile library's empty table: no columns, no records, and records of 0 bytes.
  Bytes empty(33, 0);
  empty[0] = 0x03;
  // Header length at offset 8: 33 bytes.
  PutLe16(empty, 8, 33);
  empty[32] = 0x0D;
  const DbfFile none = FromBytes(empty);
  EXPECT_TRUE(none.Columns().empty());
  // With no records there is no live record, and the call gives nullopt rather than an error.
  EXPECT_EQ(none.NextLiveRecord(0), std::nullopt);
}

// MAZOVIA.DBF has no _NullFlags column, so no column is marked nullable and each reads its stored
// value.
TEST(DbfColumns, NullableColumnsWithoutNullFlagsReadTheirValues) {
  const DbfFile mazovia = DbfFile::Open(FixturePath("MAZOVIA.DBF"));
  for (const Column& column : mazovia.Columns()) EXPECT_FALSE(column.nullable) << column.name;
  // VFP.DBF with its _NullFlags made a character column: a column like any other.
  Bytes table = FixtureBytes("VFP.DBF");
  // 32 + 32 * 10 + 11 is the type byte of the eleventh descriptor, _NullFlags, which follows the
  // header and the ten visible columns' descriptors. Setting it to 'C' makes it an ordinary
  // character column.
  table.at(32 + 32 * 10 + 11) = 'C';
  const DbfFile file = FromBytes(table, FixtureBytes("VFP.FPT"));
  EXPECT_EQ(ReadDescribed(file, 0, "NOMBRE"), "text:Pérez");
  EXPECT_EQ(ReadDescribed(file, 1, "IMPORTE"), "null");  // blank, as python3-dbf stores None
  // The date-time still reads as before; only null marking depended on the flags.
  EXPECT_EQ(ReadDescribed(file, 0, "MOMENTO"), "datetime:2024-02-29 13:45:30.000");
  // Now a visible, findable column.
  EXPECT_TRUE(file.FindColumn("_NullFlags").has_value());
  for (const Column& column : file.Columns()) EXPECT_FALSE(column.nullable) << column.name;
}

// A renamed duplicate keeps its own case before the suffix: NOMBRE becomes NOMBRE_2 and nombre
// becomes nombre_3. Suffixes count per name without regard to case, so ID becomes ID_1 and id
// becomes id_2.
TEST(DbfColumns, RepeatedNamesGetASuffixThatNoOtherColumnHas) {
  const DbfFile file = DbfFile::Open(FixturePath("DUPS.DBF"));
  // NOMBRE_1 is a column of its own, so the second "nombre" skips to _2.
  EXPECT_EQ(Names(file),
            (std::vector<std::string>{"Nombre", "NOMBRE_2", "NOMBRE_1", "nombre_3", "Id", "ID_1", "id_2"}));
}

struct LookupCase {
  // Matched without regard to case against the names after renaming.
  const char* asked;
  const char* value;  // nullptr: no such column
};

class DbfLookup : public ::testing::TestWithParam<LookupCase> {};

// Each found column is checked by the text it holds in record 0, so a lookup that returned the
// wrong duplicate fails.
TEST_P(DbfLookup, FindsTheColumnWithoutRegardToCase) {
  const DbfFile file = DbfFile::Open(FixturePath("DUPS.DBF"));
  const auto column = file.FindColumn(GetParam().asked);
  if (GetParam().value == nullptr) {
    EXPECT_FALSE(column.has_value());
    return;
  }
  ASSERT_TRUE(column.has_value());
  std::string scratch;
  EXPECT_EQ(TextOf(file.Read(0, *column, scratch)), GetParam().value);
}

// Renamed columns are found by their new names, and nombre_1 finds the table's own NOMBRE_1
// (tres), not a renamed duplicate. An empty name and a mere prefix find nothing.
INSTANTIATE_TEST_SUITE_P(DuplicateNames, DbfLookup,
                         ::testing::Values(LookupCase{"nombre", "uno"}, LookupCase{"NOMBRE", "uno"},
                                           LookupCase{"Nombre_2", "dos"}, LookupCase{"nombre_1", "tres"},
                                           LookupCase{"NOMBRE_3", "cuatro"}, LookupCase{"iD", "a"},
                                           LookupCase{"ID_1", "b"}, LookupCase{"Id_2", "c"},
                                           LookupCase{"NOMBRE_4", nullptr}, LookupCase{"", nullptr},
                                           LookupCase{"NOMBR", nullptr}));

// ---------------------------------------------------------------------------------------------
// Readings of stored bytes, on KINDS3.DBF's first record with one column's bytes replaced.

struct StoredCase {
  const char* name;
  const char* column;
  // Written into record 0's column by PutField; it may be shorter than the column.
  std::string stored;
  // Describe's text of the value, or "damaged: " followed by the error's description.
  std::string expected;
};

std::ostream& operator<<(std::ostream& out, const StoredCase& c) { return out << c.name; }

class DbfStoredBytes : public ::testing::TestWithParam<StoredCase> {};

// The replaced bytes go into a copy of KINDS3.DBF, and both the layout for PutField and the table
// that is read use its memo file.
TEST_P(DbfStoredBytes, ReadAs) {
  const StoredCase& c = GetParam();
  Bytes table = FixtureBytes("KINDS3.DBF");
  PutField(table, FromBytes(table, FixtureBytes("KINDS3.DBT")), 0, c.column, c.stored);
  const DbfFile file = FromBytes(table, FixtureBytes("KINDS3.DBT"));
  std::string read;
  try {
    read = ReadDescribed(file, 0, c.column);
  } catch (const DbfError& error) {
    // A value the column cannot hold: what the damage is, after the table's name.
    const std::string message = error.what();
    // Only the text after the first ": " is kept; any later ": " stays, as the Overflow case's
    // message shows.
    read = "damaged: " + message.substr(message.find(": ") + 2);
  }
  EXPECT_EQ(read, c.expected);
}

using namespace std::string_literals;

// Only T, t, Y and y read true, and only F, f, N and n read false. Any other byte, including a
// blank and NUL, reads null rather than failing.
INSTANTIATE_TEST_SUITE_P(
    Logical, DbfStoredBytes,
    ::testing::Values(
        StoredCase{"UpperT", "ACTIVO", "T", "logical:true"}, StoredCase{"LowerT", "ACTIVO", "t", "logical:true"},
        StoredCase{"UpperY", "ACTIVO", "Y", "logical:true"}, StoredCase{"LowerY", "ACTIVO", "y", "logical:true"},
        StoredCase{"UpperF", "ACTIVO", "F", "logical:false"}, StoredCase{"LowerF", "ACTIVO", "f", "logical:false"},
        StoredCase{"UpperN", "ACTIVO", "N", "logical:false"}, StoredCase{"LowerN", "ACTIVO", "n", "logical:false"},
        StoredCase{"Question", "ACTIVO", "?", "null"}, StoredCase{"Blank", "ACTIVO", " ", "null"},
        StoredCase{"Other", "ACTIVO", "X", "null"}, StoredCase{"Nul", "ACTIVO", "\0"s, "null"}),
    CaseName());

// A numeric column's text that is no number, blanks aside: damage, not a silent 0.
std::string NotANumber(const std::string& text) {
  // Quotes the field's text without its surrounding blanks, which is how the cases pass it.
  return "damaged: el campo 'CANTIDAD' del registro 1 tiene '" + text + "', que no es un número";
}

// Blanks on either side and trailing NULs are ignored, and a leading + or ., or an exponent, is
// accepted. A decimal comma, an inner blank, a lone sign or point, inf, nan, hexadecimal or a
// letter O is refused. An all-asterisk field gets an added explanation, and a control byte is
// shown escaped as \x1B.
INSTANTIATE_TEST_SUITE_P(
    Numeric, DbfStoredBytes,
    ::testing::Values(StoredCase{"RightAligned", "CANTIDAD", "    12.50", "number:12.5"},
                      StoredCase{"LeftAligned", "CANTIDAD", "12.50", "number:12.5"},
                      StoredCase{"Negative", "CANTIDAD", "    -0.50", "number:-0.5"},
                      StoredCase{"PlusSign", "CANTIDAD", "       +3", "number:3"},
                      StoredCase{"NoLeadingDigit", "CANTIDAD", "      .25", "number:0.25"},
                      StoredCase{"Exponent", "CANTIDAD", "   1.5E+3", "number:1500"},
                      StoredCase{"NulPadded", "CANTIDAD", "7\0\0\0\0\0\0\0\0"s, "number:7"},
                      StoredCase{"AllBlank", "CANTIDAD", "", "null"},
                      StoredCase{"Overflow", "CANTIDAD", "*********",
                                 "damaged: el campo 'CANTIDAD' del registro 1 tiene '*********', que no es un número: "
                                 "el número no cabía en el campo al guardarse"},
                      StoredCase{"DecimalComma", "CANTIDAD", "      1,5", NotANumber("1,5")},
                      StoredCase{"InnerBlank", "CANTIDAD", "     12 3", NotANumber("12 3")},
                      StoredCase{"SignAlone", "CANTIDAD", "        -", NotANumber("-")},
                      StoredCase{"PointAlone", "CANTIDAD", "        .", NotANumber(".")},
                      StoredCase{"ExponentWithoutDigits", "CANTIDAD", "       1E", NotANumber("1E")},
                      StoredCase{"Infinity", "CANTIDAD", "      inf", NotANumber("inf")},
                      StoredCase{"Hexadecimal", "CANTIDAD", "     0x1A", NotANumber("0x1A")},
                      StoredCase{"FloatColumnToo", "RATIO", "  -1.0e-2", "number:-0.01"},
                      StoredCase{"LetterO", "CANTIDAD", "       3O", NotANumber("3O")},
                      StoredCase{"NotANumber", "CANTIDAD", "      nan", NotANumber("nan")},
                      StoredCase{"ControlCharacterShownEscaped", "CANTIDAD", "    1\x1b[2J", NotANumber("1\\x1B[2J")}),
    CaseName());

// An impossible date reads as null instead of being reported as damage, unlike a bad number. 2000
// is a leap year, 1900 and 2023 are not, and April has 30 days.
INSTANTIATE_TEST_SUITE_P(Date, DbfStoredBytes,
                         ::testing::Values(StoredCase{"LeapDay", "FECHA", "20240229", "date:2024-02-29"},
                                           StoredCase{"LeapDayOfA400Year", "FECHA", "20000229", "date:2000-02-29"},
                                           StoredCase{"NoLeapDayIn2023", "FECHA", "20230229", "null"},
                                           StoredCase{"NoLeapDayIn1900", "FECHA", "19000229", "null"},
                                           StoredCase{"Month13", "FECHA", "20241301", "null"},
                                           StoredCase{"April31", "FECHA", "20240431", "null"},
                                           StoredCase{"DayZero", "FECHA", "20240100", "null"},
                                           StoredCase{"Zeros", "FECHA", "00000000", "null"},
                                           StoredCase{"Blank", "FECHA", "", "null"},
                                           StoredCase{"BlanksInside", "FECHA", "2024 2 1", "null"},
                                           StoredCase{"Letters", "FECHA", "2024AB01", "null"}),
                         CaseName());

// Trailing blanks are cut while leading and inner ones are kept. A NUL ends the text and the
// blanks just before it go too, but tabs are not trimmed.
INSTANTIATE_TEST_SUITE_P(Character, DbfStoredBytes,
                         ::testing::Values(StoredCase{"LeadingAndInnerBlanksKept", "NOMBRE", "  a  b  ", "text:  a  b"},
                                           StoredCase{"NulEndsTheText", "NOMBRE", "abc\0def"s, "text:abc"},
                                           StoredCase{"NulFirstIsEmpty", "NOMBRE", "\0xyz"s, "text:"},
                                           StoredCase{"BlanksBeforeNulDropped", "NOMBRE", "ab  \0cd"s, "text:ab"},
                                           StoredCase{"TabKept", "NOMBRE", "\ta\t", "text:\ta\t"}),
                         CaseName());

// A blank or all-zero pointer means no memo, and block 1 reads whether its number is left-aligned
// or zero-padded.
INSTANTIATE_TEST_SUITE_P(
    MemoPointer, DbfStoredBytes,
    ::testing::Values(StoredCase{"BlankIsNoMemo", "NOTAS", "", "null"},
                      StoredCase{"ZeroIsNoMemo", "NOTAS", "0000000000", "null"},
                      StoredCase{"LeftAligned", "NOTAS", "1", "text:Línea uno\r\nLínea dos: 5 €  "},
                      StoredCase{"ZeroPadded", "NOTAS", "0000000001", "text:Línea uno\r\nLínea dos: 5 €  "}),
    CaseName());

// ---------------------------------------------------------------------------------------------
// Binary columns of VFP.DBF's first record with their bytes replaced (little-endian).

struct BinaryCase {
  const char* name;
  const char* column;
  std::uint64_t low;   // the first four bytes, or all eight for 64-bit columns
  std::uint32_t high;  // the last four bytes of a date-time
  std::string expected;
};

std::ostream& operator<<(std::ostream& out, const BinaryCase& c) { return out << c.name; }

class DbfBinaryBytes : public ::testing::TestWithParam<BinaryCase> {};

// Writes raw bytes into one binary column of a copy of VFP.DBF's record 0, then reads that column
// back.
TEST_P(DbfBinaryBytes, ReadAs) {
  const BinaryCase& c = GetParam();
  Bytes table = FixtureBytes("VFP.DBF");
  const Bytes memo = FixtureBytes("VFP.FPT");
  const DbfFile layout = FromBytes(table, memo);
  // The layout comes from the unchanged table, so the offset is known before any byte changes.
  const Column& column = layout.Columns()[*layout.FindColumn(c.column)];
  // Plus one for the deletion flag before the first field.
  const std::size_t at = RecordStart(table, 0) + 1 + column.offset;
  // A date-time is two little-endian 32-bit numbers: a day number, then milliseconds into that
  // day.
  if (column.kind == ColumnKind::DateTime) {
    PutLe32(table, at, static_cast<std::uint32_t>(c.low));
    PutLe32(table, at + 4, c.high);
  } else {
    // Other columns take column.length bytes of low, least significant first: four for ENTERO,
    // eight for DOBLE and PRECIO. For example, 0x80000000 becomes 00 00 00 80.
    for (std::size_t i = 0; i < column.length; ++i) table.at(at + i) = static_cast<std::uint8_t>(c.low >> (8 * i));
  }
  EXPECT_EQ(ReadDescribed(FromBytes(table, memo), 0, c.column), c.expected);
}

// The fixtures pin the day numbers: 2451545 is 2000-01-01, 1721426 is 0001-01-01 and 5373484 is
// 9999-12-31. A day outside that range, 86400000 milliseconds or more, blanks, NaN and infinity
// all read as null. The smallest integer and currency read without overflow.
INSTANTIATE_TEST_SUITE_P(
    VisualFoxPro, DbfBinaryBytes,
    ::testing::Values(BinaryCase{"SmallestInteger", "ENTERO", 0x80000000u, 0, "integer:-2147483648"},
                      BinaryCase{"SmallestCurrency", "PRECIO", 0x8000000000000000u, 0, "currency:-9223372036854775808"},
                      BinaryCase{"NotANumberDouble", "DOBLE", 0x7FF8000000000000u, 0, "null"},
                      BinaryCase{"InfiniteDouble", "DOBLE", 0xFFF0000000000000u, 0, "null"},
                      BinaryCase{"LastMillisecondOfTheDay", "MOMENTO", 2451545, 86399999,
                                 "datetime:2000-01-01 23:59:59.999"},
                      BinaryCase{"FirstDayOfTheEra", "MOMENTO", 1721426, 0, "datetime:0001-01-01 00:00:00.000"},
                      BinaryCase{"LastDayOfYear9999", "MOMENTO", 5373484, 0, "datetime:9999-12-31 00:00:00.000"},
                      BinaryCase{"PastYear9999", "MOMENTO", 5373485, 0, "null"},
                      BinaryCase{"DayZero", "MOMENTO", 0, 0, "null"},
                      BinaryCase{"NegativeDay", "MOMENTO", 0xFFFFFFFFu, 0, "null"},
                      BinaryCase{"MillisecondsPastTheDay", "MOMENTO", 2451545, 86400000, "null"},
                      BinaryCase{"BlankDateTime", "MOMENTO", 0x20202020u, 0x20202020u, "null"}),
    CaseName());

// ---------------------------------------------------------------------------------------------
// Visual FoxPro's null bits (python3-dbf marks columns nullable but stores None as blanks): each
// case sets one bit of VFP.DBF's first record's _NullFlags and reads every column.

struct NullBitCase {
  const char* name;
  // Bit index into _NullFlags: bit / 8 picks the byte and bit % 8 the bit within it.
  int bit;
  const char* column;  // the column that reads as null; the others keep their values
};

std::ostream& operator<<(std::ostream& out, const NullBitCase& c) { return out << c.name; }

class DbfNullBit : public ::testing::TestWithParam<NullBitCase> {};

// Reads every column before and after setting the bit; only the named column may change, and only
// to null.
TEST_P(DbfNullBit, MakesItsColumnAndOnlyItNull) {
  const Bytes original = FixtureBytes("VFP.DBF");
  const Bytes memo = FixtureBytes("VFP.FPT");
  const DbfFile before = FromBytes(original, memo);
  Bytes table = original;
  const std::size_t nullFlags = RecordStart(table, 1) - 2;  // the first record's last two bytes
  // Bit 4, for example, sets the mask 0x10 in the first byte.
  table.at(nullFlags + static_cast<std::size_t>(GetParam().bit / 8)) |=
      static_cast<std::uint8_t>(1 << (GetParam().bit % 8));
  const DbfFile after = FromBytes(table, memo);
  for (const Column& column : before.Columns()) {
    // General columns throw when read, so they are left out.
    if (column.kind == ColumnKind::General) continue;
    SCOPED_TRACE(column.name);
    if (column.name == GetParam().column) {
      EXPECT_EQ(ReadDescribed(after, 0, column.name), "null");
    } else {
      EXPECT_EQ(ReadDescribed(after, 0, column.name), ReadDescribed(before, 0, column.name));
    }
  }
}

// Bits 0 to 3 belong to the nullable columns in table order. Bit 4 belongs to none, so its empty
// name matches no column and every value stays the same.
INSTANTIATE_TEST_SUITE_P(VisualFoxPro, DbfNullBit,
                         ::testing::Values(NullBitCase{"FirstNullableColumn", 0, "NOMBRE"},
                                           NullBitCase{"NumericColumn", 1, "IMPORTE"},
                                           NullBitCase{"DateTimeColumn", 2, "MOMENTO"},
                                           NullBitCase{"LogicalColumn", 3, "ACTIVO"}, NullBitCase{"UnusedBit", 4, ""}),
                         CaseName());

// ---------------------------------------------------------------------------------------------
// Records.

TEST(DbfRecords, IterationSkipsDeletedRecordsAndIndexingKeepsThem) {
  // Record 2 is deleted: NextLiveRecord skips it, but IsDeleted and Read still reach it by index.
  const DbfFile file = DbfFile::Open(FixturePath("KINDS3.DBF"));
  ASSERT_EQ(file.RecordCount(), 4u);
  EXPECT_FALSE(file.IsDeleted(0));
  EXPECT_TRUE(file.IsDeleted(2));
  std::vector<std::size_t> live;
  // NextLiveRecord(from) gives the first live record at or after from, or nullopt once none is
  // left.
  for (auto record = file.NextLiveRecord(0); record; record = file.NextLiveRecord(*record + 1)) live.push_back(*record);
  EXPECT_EQ(live, (std::vector<std::size_t>{0, 1, 3}));
  // A deleted record still reads by its index.
  EXPECT_EQ(ReadDescribed(file, 2, "NOMBRE"), "text:Borrado");
}

TEST(DbfRecords, NoLiveRecordWhenAllAreDeleted) {
  Bytes table = FixtureBytes("PLAIN3.DBF");
  // A '*' in a record's first byte marks the record deleted.
  for (std::size_t record = 0; record < 3; ++record) table.at(RecordStart(table, record)) = '*';
  const DbfFile file = FromBytes(table);
  EXPECT_EQ(file.NextLiveRecord(0), std::nullopt);
  // A start past the table's three records also gives nullopt, not an error.
  EXPECT_EQ(file.NextLiveRecord(17), std::nullopt);
}

// Layouts that read exactly like the file as written.
struct LayoutCase {
  const char* name;
  // Edits the PLAIN3.DBF bytes before they are read.
  std::function<void(Bytes&)> change;
  // The record count the header promises after the edit.
  std::size_t records;
};

std::ostream& operator<<(std::ostream& out, const LayoutCase& c) { return out << c.name; }

class DbfLayout : public ::testing::TestWithParam<LayoutCase> {};

// Each layout must read the same values: record 0's name, record 1's height and the last record's
// age.
TEST_P(DbfLayout, ReadsTheRecordsTheHeaderPromises) {
  Bytes table = FixtureBytes("PLAIN3.DBF");
  GetParam().change(table);
  const DbfFile file = FromBytes(table);
  ASSERT_EQ(file.RecordCount(), GetParam().records);
  EXPECT_EQ(ReadDescribed(file, 0, "NOMBRE"), "text:Ana");
  EXPECT_EQ(ReadDescribed(file, 1, "ALTURA"), "number:1.8");
  // With three records the last is record 2, aged 25; with two records it is record 1, aged 41.
  EXPECT_EQ(ReadDescribed(file, GetParam().records - 1, "EDAD"), GetParam().records == 3 ? "number:25" : "number:41");
}

// A missing end-of-file byte and bytes after the last record change nothing, and a header
// promising 2 records hides the third although its bytes are present. The header length at offset
// 8 decides where records start, so a header cut before its terminator or padded with 263 zeros
// reads the same.
INSTANTIATE_TEST_SUITE_P(
    PlainTable, DbfLayout,
    ::testing::Values(LayoutCase{"AsWritten", [](Bytes&) {}, 3},
                      LayoutCase{"WithoutFinalEofByte", [](Bytes& b) { b.pop_back(); }, 3},
                      LayoutCase{"WithBytesAfterTheRecords", [](Bytes& b) { b.insert(b.end(), 40, 'x'); }, 3},
                      LayoutCase{"HeaderPromisingFewerRecords", [](Bytes& b) { PutLe32(b, 4, 2); }, 2},
                      LayoutCase{"DescriptorsEndingAtHeaderLengthWithoutTerminator",
                                 [](Bytes& b) {
                                   const unsigned length = Le16(b, 8);
                                   // The header's last byte is the 0x0D that ends the descriptors.
                                   ASSERT_EQ(b.at(length - 1), 0x0D);
                                   b.erase(b.begin() + length - 1);
                                   // Shrinks the header length by that byte, so the records, which
                                   // now start one byte earlier, are still found.
                                   PutLe16(b, 8, length - 1);
                                 },
                                 3},
                      LayoutCase{"HeaderLongerThanTheDescriptors",
                                 [](Bytes& b) {
                                   const unsigned length = Le16(b, 8);
                                   b.insert(b.begin() + length, 263, 0);  // as Visual FoxPro's backlink
                                   // The records now start 263 bytes later, and the header length
                                   // says so.
                                   PutLe16(b, 8, length + 263);
                                 },
                                 3}),
    CaseName());

// Moving a table, whether by construction or by assignment, carries along what it reads from,
// including the file on disk and its memo.
TEST(DbfRecords, AMovedTableKeepsReadingItsBytesAndMemo) {
  DbfFile opened = DbfFile::Open(FixturePath("KINDS3.DBF"));
  const DbfFile moved = std::move(opened);
  EXPECT_EQ(ReadDescribed(moved, 0, "NOTAS"), "text:Línea uno\r\nLínea dos: 5 €  ");
  EXPECT_EQ(ReadDescribed(moved, 0, "NOMBRE"), "text:Peña  Álvarez");

  DbfFile fromMemory = FromBytes(FixtureBytes("VFP.DBF"), FixtureBytes("VFP.FPT"));
  DbfFile target = DbfFile::Open(FixturePath("PLAIN3.DBF"));
  target = std::move(fromMemory);  // the file it held is closed
  EXPECT_EQ(ReadDescribed(target, 0, "NOTAS"), "text:memo vfp ñ");
  EXPECT_EQ(ReadDescribed(target, 0, "NOMBRE"), "text:Pérez");
}

// A reader may take sixteen bytes at a time from a record without looking where it ends: after
// each record come the records read with it, and zeros after the last of them (never what the
// file holds beyond, such as the end-of-file mark after the table's last record).
TEST(DbfRecords, EachRecordIsFollowedByItsPadding) {
  const Bytes table = Repeated(FixtureBytes("PLAIN3.DBF"), 30000);  // several reads' worth
  const DbfFile file = FromBytes(table);
  // kRecordPadding bytes after every record's span must be readable.
  const Bytes zeros(DbfFile::kRecordPadding, 0);
  std::size_t lastOfARead = 0;
  for (std::size_t record = 0; record < file.RecordCount(); ++record) {
    const std::span<const std::uint8_t> bytes = file.RecordBytes(record);
    // Copies the bytes just past the record's span.
    const Bytes padding(bytes.data() + bytes.size(), bytes.data() + bytes.size() + DbfFile::kRecordPadding);
    // Zero padding marks the last record of a read; any other padding must be the next record's
    // first bytes.
    if (padding == zeros) {
      ++lastOfARead;
      continue;
    }
    // Where the next record starts in the raw table, for comparison with what the reader placed
    // after this one.
    const auto next = table.begin() + static_cast<std::ptrdiff_t>(RecordStart(table, record + 1));
    // Non-zero padding after the table's last record fails here, because no next record exists.
    ASSERT_LT(record + 1, file.RecordCount());
    ASSERT_EQ(padding, Bytes(next, next + DbfFile::kRecordPadding)) << "record " << record;
  }
  // At least three reads, so the boundary between reads is crossed more than once.
  EXPECT_GE(lastOfARead, 3u);
  const std::span<const std::uint8_t> last = file.RecordBytes(file.RecordCount() - 1);
  // The last record is followed by zeros, not by the file's end-of-file byte.
  EXPECT_EQ(Bytes(last.data() + last.size(), last.data() + last.size() + DbfFile::kRecordPadding), zeros);
}

// Out-of-range indexes throw std::out_of_range, not DbfError. PLAIN3.DBF has records 0 to 2, and
// index 3 is also past its columns.
TEST(DbfRecords, IndexesOutsideTheTableAreProgrammingErrors) {
  const DbfFile file = DbfFile::Open(FixturePath("PLAIN3.DBF"));
  std::string scratch;
  EXPECT_THROW(file.Read(3, 0, scratch), std::out_of_range);
  EXPECT_THROW(file.Read(0, 3, scratch), std::out_of_range);
  EXPECT_THROW(file.IsDeleted(3), std::out_of_range);
}

// ---------------------------------------------------------------------------------------------
// Code pages and unreadable kinds.

TEST(DbfCodePages, ATableDeclaringNoneIsReadAsWindows1252) {
  Bytes table = FixtureBytes("UNDEF.DBF");
  // Byte 29 is the language driver byte, and 0 declares no code page, which is read as
  // Windows-1252 with its undefined bytes kept as code points.
  table.at(29) = 0;
  const DbfFile file = FromBytes(table);
  EXPECT_EQ(file.CodePage(), 1252);
  EXPECT_EQ(ReadDescribed(file, 0, "TEXTO"), "text:a\u0081b\u008dc\u008fd\u0090e\u009df");
  Bytes kinds = FixtureBytes("KINDS3.DBF");
  kinds.at(29) = 0;
  // Accented letters decode as in Windows-1252 too.
  EXPECT_EQ(ReadDescribed(FromBytes(kinds, FixtureBytes("KINDS3.DBT")), 0, "NOMBRE"), "text:Peña  Álvarez");
}

// Read decodes text into the caller's scratch string and returns a Value whose text views it. With
// room reserved, three reads reuse the same buffer.
TEST(DbfCodePages, TextGoesIntoTheScratchBufferWithoutGrowingIt) {
  const DbfFile file = DbfFile::Open(FixturePath("KINDS3.DBF"));
  std::string scratch;
  scratch.reserve(4096);
  // The buffer's address before any read; no read may change it.
  const char* const buffer = scratch.data();
  for (int i = 0; i < 3; ++i) {
    // Column 0 is NOMBRE, whose ñ and Á change bytes when decoded, so the text has to be written
    // into scratch.
    const Value value = file.Read(0, 0, scratch);
    EXPECT_EQ(value.text, "Peña  Álvarez");
    EXPECT_EQ(value.text.data(), buffer);
    EXPECT_EQ(scratch.data(), buffer);
  }
}

struct UndecodedCase {
  const char* name;
  // Written to byte 29, the language driver byte.
  std::uint8_t driver;
  // 0 when the driver byte names no known code page.
  int codePage;
  const char* message;
};

std::ostream& operator<<(std::ostream& out, const UndecodedCase& c) { return out << c.name; }

class DbfUndecodedCodePage : public ::testing::TestWithParam<UndecodedCase> {};

// A page this reader does not decode still reads ASCII: only a byte from 0x80 up is an error.
TEST_P(DbfUndecodedCodePage, IsAnErrorOnlyForTextBeyondAscii) {
  const UndecodedCase& c = GetParam();
  Bytes table = FixtureBytes("PLAIN3.DBF");
  table.at(29) = c.driver;
  const DbfFile layout = FromBytes(table);
  EXPECT_EQ(layout.CodePage(), c.codePage);
  // Numbers and ASCII text still read under a page the reader does not decode.
  EXPECT_EQ(ReadDescribed(layout, 0, "EDAD"), "number:30");
  EXPECT_EQ(ReadDescribed(layout, 0, "NOMBRE"), "text:Ana");
  // Record 1 gets the byte 0xED among ASCII characters; the message calls it record 2 and names
  // that byte.
  PutField(table, layout, 1, "NOMBRE", "Lu\xEDs ~");
  PutField(table, layout, 2, "NOMBRE", "");  // an all-blank value has nothing to decode
  const DbfFile file = FromBytes(table);
  std::string scratch;
  // Column 0 is NOMBRE.
  EXPECT_THROW_MSG(file.Read(1, 0, scratch), DbfError, c.message);
  EXPECT_EQ(ReadDescribed(file, 2, "NOMBRE"), "text:");
}

// A known page the reader cannot decode is named by its number. An unknown driver byte gives code
// page 0, and the message names the byte instead.
INSTANTIATE_TEST_SUITE_P(
    Declined, DbfUndecodedCodePage,
    ::testing::Values(UndecodedCase{"JapaneseWindows", 0x7B, 932,
                                    "No se puede leer el texto de la tabla /ruta/TABLA.DBF: el campo 'NOMBRE' del "
                                    "registro 2 tiene el byte 0xED, y la tabla usa la página de códigos 932, que este "
                                    "programa no sabe leer"},
                      UndecodedCase{"ChineseDos", 0x4D, 936,
                                    "No se puede leer el texto de la tabla /ruta/TABLA.DBF: el campo 'NOMBRE' del "
                                    "registro 2 tiene el byte 0xED, y la tabla usa la página de códigos 936, que este "
                                    "programa no sabe leer"},
                      UndecodedCase{"UnknownDriverByte", 0xEE, 0,
                                    "No se puede leer el texto de la tabla /ruta/TABLA.DBF: el campo 'NOMBRE' del "
                                    "registro 2 tiene el byte 0xED, y la tabla declara un juego de caracteres "
                                    "desconocido (controlador de idioma 0xEE)"}),
    CaseName());

TEST(DbfUndecodedCodePage, MemoTextAndRealTablesNameTheColumnToo) {
  // MAZOVIA.DBF declares code page 620, which is not decoded. Column index 1, TEXTO, holds the
  // byte 0x98 at index 1, which the message calls record 2.
  const DbfFile mazovia = DbfFile::Open(FixturePath("MAZOVIA.DBF"));
  std::string scratch;
  EXPECT_THROW_MSG(mazovia.Read(1, 1, scratch), DbfError,
                   "No se puede leer el texto de la tabla " + FixturePath("MAZOVIA.DBF") +
                       ": el campo 'TEXTO' del registro 2 tiene el byte 0x98, y la tabla usa la página de códigos "
                       "620, que este programa no sabe leer");
  Bytes table = FixtureBytes("KINDS3.DBF");
  // 0xEE is no known driver byte, so the memo text's í, 0xED in Windows-1252, fails to decode.
  table.at(29) = 0xEE;
  const DbfFile kinds = FromBytes(table, FixtureBytes("KINDS3.DBT"));
  // Record 1's memo is empty, so there is nothing to decode.
  EXPECT_EQ(ReadDescribed(kinds, 1, "NOTAS"), "text:");
  EXPECT_THROW_MSG(kinds.Read(0, *kinds.FindColumn("NOTAS"), scratch), DbfError,
                   "No se puede leer el texto de la tabla /ruta/TABLA.DBF: el campo 'NOTAS' del registro 1 tiene el "
                   "byte 0xED, y la tabla declara un juego de caracteres desconocido (controlador de idioma 0xEE)");
}

// dBase 7 names its language driver instead of giving a byte; a name no program is known to write
// is an unknown code page.
TEST(DbfUndecodedCodePage, UnknownDBase7DriverNameReadsAscii) {
  Bytes table = FixtureBytes("DB7PROPS.DBF");
  const std::string name = "XX999ZZ0";
  // Overwrites the driver name that dBase 7 keeps from byte 32 with a name that matches no known
  // driver.
  std::copy(name.begin(), name.end(), table.begin() + 32);
  const DbfFile file = FromBytes(table);
  // Code page 0, yet the ASCII text below reads.
  EXPECT_EQ(file.CodePage(), 0);
  EXPECT_EQ(ReadDescribed(file, 0, "Nombre"), "text:Mesa de roble");
}

struct UnreadableCase {
  const char* name;
  // Written to byte 0 of the header.
  std::uint8_t version;
  // Written as the type byte of NOMBRE's descriptor.
  char type;
  const char* message;
};

std::ostream& operator<<(std::ostream& out, const UnreadableCase& c) { return out << c.name; }

class DbfUnreadableKind : public ::testing::TestWithParam<UnreadableCase> {};

// NOMBRE, KINDS3.DBF's first column (C(20)), given another type letter.
TEST_P(DbfUnreadableKind, OpensButFailsWhenRead) {
  const UnreadableCase& c = GetParam();
  Bytes table = FixtureBytes("KINDS3.DBF");
  table.at(0) = c.version;
  // 32 + 11 is the type byte of the first descriptor, right after the 32-byte header.
  table.at(32 + 11) = static_cast<std::uint8_t>(c.type);
  // Version 0x30 is Visual FoxPro's, as VFP.DBF's header shows, and those tables take an FPT memo.
  const DbfFile file = FromBytes(table, FixtureBytes(c.version == 0x30 ? "VFP.FPT" : "KINDS3.DBT"));
  // Opening works and other columns read; only the changed column fails.
  EXPECT_EQ(ReadDescribed(file, 0, "FECHA"), "date:2024-02-29");
  std::string scratch;
  EXPECT_THROW_MSG(file.Read(0, 0, scratch), DbfError, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DbfUnreadableKind,
    ::testing::Values(
        UnreadableCase{"Varbinary", 0x83, 'Q',
                       "No se puede leer el campo 'NOMBRE' de tipo Q de la tabla /ruta/TABLA.DBF"},
        UnreadableCase{"Blob", 0x83, 'W', "No se puede leer el campo 'NOMBRE' de tipo W de la tabla /ruta/TABLA.DBF"},
        UnreadableCase{"General", 0x83, 'G',
                       "No se puede leer el campo 'NOMBRE' de tipo G de la tabla /ruta/TABLA.DBF"},
        UnreadableCase{"Picture", 0xF5, 'P',
                       "No se puede leer el campo 'NOMBRE' de tipo P de la tabla /ruta/TABLA.DBF"},
        UnreadableCase{"DBaseBinaryMemo", 0x8B, 'B',
                       "No se puede leer el campo 'NOMBRE' de tipo B de la tabla /ruta/TABLA.DBF"},
        UnreadableCase{"VarcharOutsideVisualFoxPro", 0x83, 'V',
                       "No se puede leer el campo 'NOMBRE' de tipo V de la tabla /ruta/TABLA.DBF"},
        UnreadableCase{"UnknownLetter", 0x83, 'X',
                       "No se puede leer el campo 'NOMBRE' de tipo X de la tabla /ruta/TABLA.DBF"},
        UnreadableCase{"Unprintable", 0x83, '\x01',
                       "No se puede leer el campo 'NOMBRE' de tipo 0x01 de la tabla /ruta/TABLA.DBF"},
        UnreadableCase{"IntegerOfWrongWidth", 0x30, 'I',
                       "No se puede leer el campo 'NOMBRE' de tipo I de la tabla /ruta/TABLA.DBF: mide 20 bytes en "
                       "lugar de 4"},
        UnreadableCase{"DateTimeOfWrongWidth", 0x30, 'T',
                       "No se puede leer el campo 'NOMBRE' de tipo T de la tabla /ruta/TABLA.DBF: mide 20 bytes en "
                       "lugar de 8"}),
    CaseName());

// The same error comes from a fixture's real G and Q columns, naming the table's path on disk.
TEST(DbfUnreadableKind, RealGeneralAndVarbinaryColumnsNameTheirFile) {
  const DbfFile vfp = DbfFile::Open(FixturePath("VFP.DBF"));
  std::string scratch;
  EXPECT_THROW_MSG(vfp.Read(0, *vfp.FindColumn("FOTO"), scratch), DbfError,
                   "No se puede leer el campo 'FOTO' de tipo G de la tabla " + FixturePath("VFP.DBF"));
  const DbfFile varchar = DbfFile::Open(FixturePath("VARCHAR.DBF"));
  EXPECT_THROW_MSG(varchar.Read(0, *varchar.FindColumn("CLAVE"), scratch), DbfError,
                   "No se puede leer el campo 'CLAVE' de tipo Q de la tabla " + FixturePath("VARCHAR.DBF"));
}

}  // namespace
}  // namespace educa::dbf::test
