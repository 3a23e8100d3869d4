// SPDX-License-Identifier: GPL-3.0-or-later
// The program's folder on Windows: where the tables, the help file and Plenhora.ini are looked
// for, as the module's file name gives it.
#include "platform/CommandLine.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(ProgramFolderWin32, IsThisTestsOwnFolderEndingInABackslash) {
  const std::string folder = educa::platform::ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\') << folder;
  // TEST_PROGRAM_FOLDER is the build's Linux path of the folder; made absolute, it is the same
  // path on the drive Wine gives the Linux root.
  EXPECT_EQ(folder, std::filesystem::absolute(TEST_PROGRAM_FOLDER).make_preferred().string() + "\\");
}

TEST(ProgramFolderWin32, ParameterZeroIsTheProgramInItsFolder) {
  EXPECT_EQ(educa::platform::ParamStr(0), educa::platform::ProgramFolder() + "windows_platform_test.exe");
  EXPECT_EQ(educa::platform::ProgramFile(), educa::platform::ParamStr(0));
}

}  // namespace
