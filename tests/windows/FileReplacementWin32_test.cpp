// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a file as a whole on Windows: the new bytes land in the target's place, a target
// that may not be replaced is refused before anything is written, and no temporary file stays.
#include "platform/FileReplacement.h"
#include "support/CaseName.h"

#include "ChildProcess.h"
#include "Win32TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using win32_test::Attributes;
using win32_test::Read;
using win32_test::SystemErrorOf;
using win32_test::TempFolder;
using win32_test::Write;
using Names = std::vector<std::string>;

void Replace(const std::string& path, const std::string& bytes) {
  educa::platform::FileReplacement file(path);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

TEST(FileReplacementWin32, NewFileIsCreatedAsAnOrdinaryVisibleFile) {
  TempFolder folder;
  const std::string path = folder.Path("horario.xml");
  Replace(path, "<SERVICIO/>\n");
  EXPECT_EQ(Read(path), "<SERVICIO/>\n");
  // The bytes were written to a hidden temporary file: what takes the target's place must not
  // stay hidden or marked temporary.
  EXPECT_EQ(Attributes(path) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_READONLY), 0u);
  EXPECT_EQ(folder.Names(), Names{"horario.xml"});
}

TEST(FileReplacementWin32, ExistingFileIsReplacedWhole) {
  const struct {
    const char* old;
    const char* replacement;
  } cases[] = {
      {"el horario anterior, más largo que el nuevo", "nuevo"}, {"algo", ""},  // empty content gives an empty file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replacement);
    TempFolder folder;
    const std::string path = folder.Path("horario.xml");
    Write(path, c.old);
    Replace(path, c.replacement);
    EXPECT_EQ(Read(path), c.replacement);
    EXPECT_EQ(folder.Names(), Names{"horario.xml"});
  }
}

TEST(FileReplacementWin32, UncommittedReplacementLeavesTheOldFileAndNoTemporaryFile) {
  TempFolder folder;
  const std::string path = folder.Path("horario.xml");
  Write(path, "el horario anterior");
  {
    educa::platform::FileReplacement file(path);
    file.Write("a medias", 8);
  }  // a failure while the document is formed ends here, before Commit
  EXPECT_EQ(Read(path), "el horario anterior");
  EXPECT_EQ(folder.Names(), Names{"horario.xml"});
}

// A process that ends in the middle of a replacement: by ExitProcess, as the default handler
// of Ctrl+C and of the console's closing ends it, or killed by TerminateProcess. Its temporary
// file goes with it, and the old file stays.
TEST(FileReplacementWin32Child, EndsDuringAReplacement) {
  const char* task = win32_test::ChildTask();
  if (task == nullptr) GTEST_SKIP() << "run by ProcessEndingDuringAReplacement";
  const std::string how = std::string(task).substr(0, 1);
  educa::platform::FileReplacement file(std::string(task).substr(2));
  const std::string bytes(1 << 20, 'x');
  file.Write(bytes.data(), bytes.size());
  if (how == "e") ::ExitProcess(3);
  ::TerminateProcess(::GetCurrentProcess(), 3);
}

TEST(FileReplacementWin32, ProcessEndingDuringAReplacementLeavesNoTemporaryFile) {
  for (const char* how : {"e", "t"}) {
    SCOPED_TRACE(how);
    TempFolder folder;
    const std::string path = folder.Path("horario.xml");
    Write(path, "el horario anterior");
    EXPECT_EQ(win32_test::WaitForChild(win32_test::StartChild("FileReplacementWin32Child.EndsDuringAReplacement",
                                                              std::string(how) + ":" + path)),
              3u);
    EXPECT_EQ(Read(path), "el horario anterior");
    EXPECT_EQ(folder.Names(), Names{"horario.xml"});
  }
}

// What a process left when it ended between keeping its temporary file and putting it in place
// goes with the next replacement of the same file; a temporary file a living replacement holds,
// and every file that is not ours, stay.
TEST(FileReplacementWin32, NextReplacementRemovesLeftTemporaryFiles) {
  TempFolder folder;
  const std::string path = folder.Path("horario.xml");
  Write(path, "el horario anterior");
  const Names kept = {
      ".horario.xml.1234.5678.educa-tmp",  // held by a living replacement (below)
      ".horario.xml.backup",               // the user's
      ".horario.xml.copia.educa-tmp",      // not a process and a count
      ".otro.xml.1234.5678.educa-tmp",     // another file's
  };
  for (const std::string& name : kept) Write(folder.Path(name), "kept");
  Write(folder.Path(".horario.xml.4321.8765.educa-tmp"), "left by a process that ended");
  const HANDLE held = ::CreateFileW(educa::platform::win32::Wide(folder.Path(kept[0])).c_str(), GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Replace(path, "nuevo");
  ::CloseHandle(held);
  EXPECT_EQ(Read(path), "nuevo");
  Names expected = kept;
  expected.push_back("horario.xml");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder.Names(), expected);
}

struct RefusedCase {
  const char* name;
  // Prepares the folder and gives the target to replace.
  std::function<std::string(const TempFolder&)> target;
  int error;
  Names namesAfter;  // what the folder holds afterwards: the target as it was (attributes too), nothing new
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class FileReplacementRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(FileReplacementRefused, WithTheErrnoOfItsCauseAndNothingWritten) {
  TempFolder folder;
  const std::string path = GetParam().target(folder);
  const std::string before = Read(path);
  const DWORD attributesBefore = Attributes(path);
  EXPECT_EQ(SystemErrorOf([&] { Replace(path, "nuevo"); }), GetParam().error);
  EXPECT_EQ(Read(path), before);
  EXPECT_EQ(Attributes(path), attributesBefore);
  EXPECT_EQ(folder.Names(), GetParam().namesAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileReplacementRefused,
                         testing::Values(RefusedCase{"read_only_attribute",
                                                     [](const TempFolder& folder) {
                                                       const std::string path = folder.Path("horario.xml");
                                                       Write(path, "protegido");
                                                       win32_test::MakeReadOnly(path);
                                                       return path;
                                                     },
                                                     EACCES, Names{"horario.xml"}},
                                         RefusedCase{"folder_in_the_files_place",
                                                     [](const TempFolder& folder) {
                                                       const std::string path = folder.Path("horario.xml");
                                                       std::filesystem::create_directory(path);
                                                       return path;
                                                     },
                                                     EISDIR, Names{"horario.xml"}},
                                         RefusedCase{"missing_folder",
                                                     [](const TempFolder& folder) {
                                                       return folder.Path("no-existe\\horario.xml");
                                                     },
                                                     ENOENT, Names{}}),
                         test_support::CaseName{});

}  // namespace
