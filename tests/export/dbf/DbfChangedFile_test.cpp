// SPDX-License-Identifier: GPL-3.0-or-later
// Tables and memo files that another program cuts short while they are read (the host
// recalculating, a dBase PACK): a read error that names the file, never a signal; and the
// next opening reads the file afresh.
#include "DbfTestSupport.h"

#include "export/dbf/DbfFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace educa::dbf::test {
namespace {

const std::string kChanged = ": el archivo ha cambiado o se ha acortado mientras se leía";

TEST(DbfChangedFile, TableCutWhileReadIsAReadErrorNamingIt) {
  TempFolder folder;
  const Bytes table = Repeated(FixtureBytes("PLAIN3.DBF"), 60000);  // about 1.1 MB
  const std::string path = folder.Write("SOLUC.DBF", table);
  const DbfFile file = DbfFile::Open(path);
  EXPECT_EQ(ReadDescribed(file, 0, "NOMBRE"), "text:Ana");
  std::filesystem::resize_file(path, RecordStart(table, 100));

  // Whatever the records asked for, before or after the cut, in the part read or not.
  for (const std::size_t record : {59999u, 1u, 30000u, 50u}) {
    SCOPED_TRACE(record);
    EXPECT_THROW_MSG(file.RecordBytes(record), DbfError, "No se puede leer la tabla " + path + kChanged);
  }

  // Made whole again, the table opened again reads it all (a retry reads afresh).
  folder.Write("SOLUC.DBF", table);
  const DbfFile again = DbfFile::Open(path);
  EXPECT_EQ(ReadDescribed(again, 59997, "NOMBRE"), "text:Ana");
  EXPECT_EQ(ReadDescribed(again, 1, "NOMBRE"), "text:Luis");
}

TEST(DbfChangedFile, MemoFileCutWhileReadIsAReadErrorNamingIt) {
  TempFolder folder;
  folder.Write("KINDS3.DBF", FixtureBytes("KINDS3.DBF"));
  const std::string memo = folder.Write("KINDS3.DBT", FixtureBytes("KINDS3.DBT"));
  const DbfFile file = DbfFile::Open(folder.Path("KINDS3.DBF"));
  std::filesystem::resize_file(memo, 2100);  // within the long memo of the fourth record
  EXPECT_EQ(ReadDescribed(file, 0, "NOTAS"), "text:Línea uno\r\nLínea dos: 5 €  ");
  EXPECT_THROW_MSG(ReadDescribed(file, 3, "NOTAS"), DbfError, "No se puede leer el archivo de memo " + memo + kChanged);
}

}  // namespace
}  // namespace educa::dbf::test
