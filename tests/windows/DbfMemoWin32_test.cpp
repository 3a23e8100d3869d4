// SPDX-License-Identifier: GPL-3.0-or-later
// Memo files on Windows, whose file names match without regard to case: the memo named after
// the table opens whatever case it has on disk.
#include "DbfTestSupport.h"

#include "export/dbf/DbfFile.h"

#include <gtest/gtest.h>

#include <string>

namespace educa::dbf::test {
namespace {

TEST(DbfMemoFileWin32, OfALowerCaseTableIsReadFromAnUpperCaseFile) {
  TempFolder folder;
  const std::string table = folder.Write("prof.dbf", FixtureBytes("KINDS3.DBF"));
  folder.Write("PROF.DBT", FixtureBytes("KINDS3.DBT"));
  const DbfFile file = DbfFile::Open(table);
  EXPECT_EQ(file.MemoPath(), folder.Path("prof.dbt"));
  EXPECT_EQ(ReadDescribed(file, 0, "NOTAS"), "text:Línea uno\r\nLínea dos: 5 €  ");
}

}  // namespace
}  // namespace educa::dbf::test
