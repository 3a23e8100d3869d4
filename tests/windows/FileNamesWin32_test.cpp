// SPDX-License-Identifier: GPL-3.0-or-later
// Every name Windows allows, as the platform layer is given it in UTF-8: the file written,
// read, identified and the ini updated carry exactly that name, never the ANSI code page's
// nearest letters (where "∕" would turn into a separator and "Ł" into "L"). A name with a lone
// surrogate, which Windows takes and Wine cannot store, has its round trip in Utf16_test.
#include "platform/FileIdentity.h"
#include "platform/FileReplacement.h"
#include "platform/InputFile.h"
#include "platform/PrivateProfile.h"
#include "support/CaseName.h"

#include "Win32TestSupport.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

using win32_test::Read;
using win32_test::TempFolder;
using Names = std::vector<std::string>;

struct NameCase {
  const char* name;
  std::string utf8;   // the file's name in UTF-8, as the command line or the save dialog gives it
  std::wstring wide;  // the name the system must hold
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class FileNamesWin32 : public testing::TestWithParam<NameCase> {};

// The names in `folder`, as the system holds them.
std::vector<std::wstring> WideNames(const std::string& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(educa::platform::win32::Wide(folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

TEST_P(FileNamesWin32, DocumentIsWrittenReadAndIdentifiedUnderExactlyThatName) {
  TempFolder folder;
  const std::string path = folder.Path(GetParam().utf8);
  {
    educa::platform::FileReplacement file(path);
    file.Write("<SERVICIO/>", 11);
    file.Commit();
  }
  EXPECT_EQ(WideNames(folder.Path("")), std::vector<std::wstring>{GetParam().wide});

  educa::platform::InputFile::Result opened = educa::platform::InputFile::Open(path);
  ASSERT_EQ(opened.error, 0);
  EXPECT_EQ(opened.file.Size(), 11u);
  EXPECT_TRUE(educa::platform::IsExistingFile(path));
  const auto identity = educa::platform::IdentifyFile(path);
  ASSERT_TRUE(identity.has_value());
  const auto byWide = educa::platform::IdentifyFile(folder.Path("") + educa::platform::win32::Utf8(GetParam().wide));
  EXPECT_EQ(byWide, identity);
}

TEST_P(FileNamesWin32, IniInAFolderOfThatNameIsUpdatedThere) {
  TempFolder folder;
  const std::string program = folder.Path(GetParam().utf8);
  ASSERT_TRUE(::CreateDirectoryW(educa::platform::win32::Wide(program).c_str(), nullptr));
  educa::platform::WriteProfileValue(program + "\\Plenhora.ini", "Transformadores", "Transformado", "1");
  EXPECT_EQ(Read(program + "\\Plenhora.ini"), "[Transformadores]\r\nTransformado=1\r\n");
  EXPECT_EQ(WideNames(folder.Path("")), std::vector<std::wstring>{GetParam().wide});
}

// The names as the compiler writes the literals: UTF-8 in the narrow ones, UTF-16 in the wide.
INSTANTIATE_TEST_SUITE_P(Names, FileNamesWin32,
                         testing::Values(
                             // Letters the ANSI code page (Windows-1252 in the tests' prefix) lacks, and one it has.
                             NameCase{"polish", "Centro Łódź.xml", L"Centro Łódź.xml"},
                             NameCase{"spanish", "Año.xml", L"Año.xml"}, NameCase{"japanese", "日本.xml", L"日本.xml"},
                             // Look-alikes of separators (U+2215, U+FF3C): the ANSI conversion makes them "/" and "\".
                             NameCase{"division_slash", "x∕..∕..∕fuera.xml", L"x∕..∕..∕fuera.xml"},
                             NameCase{"fullwidth_backslash", "x＼fuera.xml", L"x＼fuera.xml"},
                             // Outside the basic plane: a surrogate pair.
                             NameCase{"astral", "horario 📅.xml", L"horario 📅.xml"}),
                         test_support::CaseName{});

}  // namespace
