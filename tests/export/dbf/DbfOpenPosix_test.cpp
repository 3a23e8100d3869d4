// SPDX-License-Identifier: GPL-3.0-or-later
// Tables in place of which a POSIX file system holds something that is not a file.
#include "DbfTestSupport.h"

#include "export/dbf/DbfFile.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace educa::dbf::test {
namespace {

// A named pipe would block the open until a writer came; the reader must refuse it instead.
TEST(DbfOpenFile, FifoInPlaceOfTheTableDoesNotHang) {
  TempFolder folder;
  const std::string path = folder.Path("TUBERIA.DBF");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_THROW_MSG(DbfFile::Open(path), DbfError, "No se puede abrir la tabla " + path + ": no es un archivo normal");
}

}  // namespace
}  // namespace educa::dbf::test
