// SPDX-License-Identifier: GPL-3.0-or-later
// Plenhora.ini written on Windows: created, updated in place keeping its other lines, and
// refused with the message the host's user reads when it may not be written.
#include "platform/PrivateProfile.h"

#include "Win32TestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using win32_test::Read;
using win32_test::TempFolder;
using win32_test::Write;
using Names = std::vector<std::string>;

TEST(PrivateProfileWin32, MissingFileIsCreatedWithTwoLines) {
  TempFolder folder;
  const std::string path = folder.Path("Plenhora.ini");
  platform::WriteProfileValue(path, "Transformadores", "Transformado", "0");
  EXPECT_EQ(Read(path), "[Transformadores]\r\nTransformado=0\r\n");
  EXPECT_EQ(folder.Names(), Names{"Plenhora.ini"});
}

TEST(PrivateProfileWin32, ExistingFileKeepsItsOtherLines) {
  TempFolder folder;
  const std::string path = folder.Path("Plenhora.ini");
  Write(path, "[General]\r\nRuta=C:\\PLEN\r\n[Transformadores]\r\nTransformado=0\r\n[Final]\r\nA=1\r\n");
  platform::WriteProfileValue(path, "Transformadores", "Transformado", "1");
  EXPECT_EQ(Read(path), "[General]\r\nRuta=C:\\PLEN\r\n[Transformadores]\r\nTransformado=1\r\n[Final]\r\nA=1\r\n");
  EXPECT_EQ(folder.Names(), Names{"Plenhora.ini"});
}

struct RefusedCase {
  const char* name;
  std::function<std::string(const TempFolder&)> path;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class PrivateProfileRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(PrivateProfileRefused, SaysItIsUnableToWriteAndLeavesTheFolderAsItWas) {
  TempFolder folder;
  const std::string path = GetParam().path(folder);
  const Names namesBefore = folder.Names();
  const std::string before = Read(path);
  try {
    platform::WriteProfileValue(path, "Transformadores", "Transformado", "1");
    ADD_FAILURE() << "wrote " << path;
  } catch (const platform::ProfileWriteError& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
  }
  EXPECT_EQ(Read(path), before);
  EXPECT_EQ(folder.Names(), namesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateProfileRefused,
    testing::Values(RefusedCase{"read_only_file",
                                [](const TempFolder& folder) {
                                  const std::string path = folder.Path("Plenhora.ini");
                                  Write(path, "[Transformadores]\r\nTransformado=0\r\n");
                                  win32_test::MakeReadOnly(path);
                                  return path;
                                }},
                    RefusedCase{"folder_in_the_files_place",
                                [](const TempFolder& folder) {
                                  std::filesystem::create_directory(folder.Path("Plenhora.ini"));
                                  return folder.Path("Plenhora.ini");
                                }},
                    RefusedCase{"missing_folder",
                                [](const TempFolder& folder) { return folder.Path("no-existe\\Plenhora.ini"); }}),
    [](const testing::TestParamInfo<RefusedCase>& row) { return row.param.name; });

}  // namespace
