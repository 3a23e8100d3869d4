// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a table's bytes on Windows: mapped read-only, shared with the program that keeps the
// table open, and the errno values of the causes the reader names.
#include "platform/MappedFile.h"

#include "Win32TestSupport.h"

#include <cerrno>
#include <functional>
#include <string>

namespace {

using win32_test::TempFolder;
using win32_test::Write;

std::string BytesOf(const platform::MappedFile& file) {
  const auto bytes = file.Bytes();
  // Copies the mapped bytes into a string so they can be compared with the bytes that were
  // written.
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(MappedFileWin32, ReadsTheWholeFile) {
  TempFolder folder;
  std::string content(70000, '\0');  // more than one page of the mapping
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  Write(folder.Path("ASIG.DBF"), content);
  const auto result = platform::MappedFile::Map(folder.Path("ASIG.DBF"));
  EXPECT_EQ(result.error, 0);
  EXPECT_FALSE(result.notRegularFile);
  // The whole 70000-byte content must match byte for byte, beyond the first page too.
  EXPECT_EQ(BytesOf(result.file), content);
}

TEST(MappedFileWin32, EmptyFileGivesNoBytesAndNoError) {
  TempFolder folder;
  Write(folder.Path("VACIA.DBF"), "");
  const auto result = platform::MappedFile::Map(folder.Path("VACIA.DBF"));
  EXPECT_EQ(result.error, 0);
  // An empty file maps with no error and yields an empty span.
  EXPECT_TRUE(result.file.Bytes().empty());
}

// The host keeps its tables open for writing while the program reads them.
TEST(MappedFileWin32, FileOpenForWritingByAnotherIsRead) {
  TempFolder folder;
  const std::string path = folder.Path("SOLUC.DBF");
  Write(path, "tabla abierta");
  // The read-write handle opens first, so Map succeeds only if its own share mode lets this writer
  // stay open.
  const HANDLE writer = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  const auto result = platform::MappedFile::Map(path);
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(BytesOf(result.file), "tabla abierta");
  ::CloseHandle(writer);
}

// `path` runs inside the test's own folder and may create what the case needs; `error` is the
// errno Map must report.
struct RefusedCase {
  const char* name;
  std::function<std::string(const TempFolder&)> path;
  int error;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class MappedFileRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(MappedFileRefused, GivesTheErrnoOfItsCause) {
  TempFolder folder;
  const auto result = platform::MappedFile::Map(GetParam().path(folder));
  EXPECT_EQ(result.error, GetParam().error);
  // A refused map is never reported as notRegularFile, and it yields no bytes.
  EXPECT_FALSE(result.notRegularFile);
  EXPECT_TRUE(result.file.Bytes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MappedFileRefused,
    testing::Values(RefusedCase{"missing_file", [](const TempFolder& f) { return f.Path("NOEXISTE.DBF"); }, ENOENT},
                    RefusedCase{"missing_folder", [](const TempFolder& f) { return f.Path("no-existe\\ASIG.DBF"); },
                                ENOENT},
                    RefusedCase{"folder",
                                [](const TempFolder& f) {
                                  // A folder in the file's place must be reported as EISDIR.
                                  std::filesystem::create_directory(f.Path("CARPETA.DBF"));
                                  return f.Path("CARPETA.DBF");
                                },
                                EISDIR}),
    [](const testing::TestParamInfo<RefusedCase>& row) { return row.param.name; });

}  // namespace
