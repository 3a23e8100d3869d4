// SPDX-License-Identifier: GPL-3.0-or-later
// Windows table paths found on a POSIX disk: drive letters and names in any case.
#include "platform/DrivePath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedVariable {
 public:
  // The old value is read before anything changes, so the destructor can restore it; a null value
  // means the variable is unset for the test.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  // Scoped objects are destroyed in reverse order, so nested overrides of one variable unwind back
  // to the value from before the test.
  ~ScopedVariable() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DriveFolder, OwnVariableThenWinePrefixThenHome) {
  // HOME is fixed so that the last fallback gives a predictable path.
  ScopedVariable home("HOME", "/home/jefa");
  {
    ScopedVariable own("EDUCA_DRIVE_C", nullptr);
    ScopedVariable wine("WINEPREFIX", nullptr);
    // With neither variable set, the folder is HOME + "/.wine/drive_c". The 'C' call below also
    // gives drive_c, so the letter is lowercased in the folder name.
    EXPECT_EQ(educa::platform::DriveFolder('c'), "/home/jefa/.wine/drive_c");
  }
  {
    ScopedVariable own("EDUCA_DRIVE_C", nullptr);
    ScopedVariable wine("WINEPREFIX", "/srv/wine");
    EXPECT_EQ(educa::platform::DriveFolder('C'), "/srv/wine/drive_c");
  }
  // The program's own variable wins even though WINEPREFIX is also set.
  ScopedVariable own("EDUCA_DRIVE_C", "/srv/plenhora/c");
  ScopedVariable wine("WINEPREFIX", "/srv/wine");
  EXPECT_EQ(educa::platform::DriveFolder('c'), "/srv/plenhora/c");
  // In MapDrivePath, "c:" becomes the drive folder and backslashes become slashes. The rest keeps
  // its case and its trailing separator, "c:ptemp" still gets a '/' after the folder, and a path
  // with no drive letter passes through unchanged.
  EXPECT_EQ(educa::platform::MapDrivePath("c:\\ptemp"), "/srv/plenhora/c/ptemp");
  EXPECT_EQ(educa::platform::MapDrivePath("C:\\PTEMP\\"), "/srv/plenhora/c/PTEMP/");
  EXPECT_EQ(educa::platform::MapDrivePath("c:ptemp"), "/srv/plenhora/c/ptemp");
  EXPECT_EQ(educa::platform::MapDrivePath("/opt/plenhora/"), "/opt/plenhora/");
}

class ResolveFile : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent runs apart, and remove_all clears anything an earlier run
    // left behind.
    root_ = fs::temp_directory_path() / ("educa-drive-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "PTemp");
    // The names on disk use mixed case, unlike any spelling the tests ask for, so a match can only
    // come from a case-blind lookup.
    std::ofstream(root_ / "PTemp" / "soluc.dbf") << "x";
    std::ofstream(root_ / "Asig.DBF") << "x";
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(ResolveFile, MatchesEveryComponentWithoutRegardToCase) {
  ScopedVariable own("EDUCA_DRIVE_C", root_.c_str());
  // The result carries the spelling found on disk, "PTemp/soluc.dbf", not the spelling asked for.
  EXPECT_EQ(educa::platform::ResolveFile("c:\\ptemp", "SOLUC.DBF"), (root_ / "PTemp" / "soluc.dbf").string());
  // A folder given with or without a trailing '/' resolves to the same path, with no doubled
  // separator.
  EXPECT_EQ(educa::platform::ResolveFile(root_.string() + "/", "ASIG.dbf"), (root_ / "Asig.DBF").string());
  EXPECT_EQ(educa::platform::ResolveFile(root_.string(), "Asig.DBF"), (root_ / "Asig.DBF").string());
}

TEST_F(ResolveFile, GivesThePathAsWrittenWhenNothingMatches) {
  ScopedVariable own("EDUCA_DRIVE_C", root_.c_str());
  // "ptemp" exists on disk as PTemp, but PROF.DBF does not, so the result is the path as written
  // with only the drive mapped. The match found for the folder is not carried into this fallback.
  EXPECT_EQ(educa::platform::ResolveFile("c:\\ptemp", "PROF.DBF"), root_.string() + "/ptemp/PROF.DBF");
  EXPECT_EQ(educa::platform::ResolveFile("c:\\otra", "SOLUC.DBF"), root_.string() + "/otra/SOLUC.DBF");
}

}  // namespace
