// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a table's bytes on Windows: read by position, shared with the program that keeps the
// table open (and may cut it meanwhile), and the errno values of the causes the reader names.
#include "platform/InputFile.h"
#include "support/CaseName.h"

#include "Win32TestSupport.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace {

using win32_test::TempFolder;
using win32_test::Write;

// Up to `count` bytes from `offset`, as read.
std::string ReadOf(const educa::platform::InputFile& file, std::uint64_t offset, std::size_t count) {
  // The buffer starts as `count` zero bytes; ReadAt fills it from the front and `read.bytes` trims
  // it, so a read that runs past the end gives a shorter or empty string. Every read through this
  // helper must report error 0, including reads wholly beyond the end.
  std::string bytes(count, '\0');
  // ReadAt takes bytes as std::uint8_t, so the string's char storage is viewed through a cast,
  // spanning exactly `count` bytes.
  const auto read = file.ReadAt(offset, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), count));
  EXPECT_EQ(read.error, 0);
  bytes.resize(read.bytes);
  return bytes;
}

TEST(InputFileWin32, ReadsAnyPartOfTheFile) {
  TempFolder folder;
  std::string content(70000, '\0');
  // Byte i is the low 8 bits of i * 7; for example, byte 40 is 280 mod 256 = 24. A read from a
  // wrong offset shows as different bytes unless the shift is a multiple of 256.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  Write(folder.Path("ASIG.DBF"), content);
  const auto result = educa::platform::InputFile::Open(folder.Path("ASIG.DBF"));
  EXPECT_EQ(result.error, 0);
  EXPECT_FALSE(result.notRegularFile);
  EXPECT_EQ(result.file.Size(), content.size());
  EXPECT_EQ(ReadOf(result.file, 0, content.size()), content);
  // The file goes on past 65536, so this read starts deep inside it rather than at the front.
  EXPECT_EQ(ReadOf(result.file, 65536, 100), content.substr(65536, 100));
  // 69990 + 100 passes the 70000-byte end by 90, so only the last 10 bytes come back, and still
  // with no error.
  EXPECT_EQ(ReadOf(result.file, 69990, 100), content.substr(69990));  // short at the end
  EXPECT_EQ(ReadOf(result.file, 80000, 10), "");
}

TEST(InputFileWin32, EmptyFileGivesNoBytesAndNoError) {
  TempFolder folder;
  Write(folder.Path("VACIA.DBF"), "");
  const auto result = educa::platform::InputFile::Open(folder.Path("VACIA.DBF"));
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(result.file.Size(), 0u);
  EXPECT_EQ(ReadOf(result.file, 0, 10), "");
}

// The host may cut a table while it is read: the reads come back short, nothing worse.
TEST(InputFileWin32, FileCutByAnotherReadsShort) {
  TempFolder folder;
  const std::string path = folder.Path("SOLUC.DBF");
  Write(path, std::string(100000, 'x'));
  const auto result = educa::platform::InputFile::Open(path);
  ASSERT_EQ(result.error, 0);
  // This second handle asks for write access. It opens only if the handle InputFile already holds
  // shares writing, so the assertion below also checks Open's share mode.
  const HANDLE writer = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  LARGE_INTEGER end{};
  end.QuadPart = 1000;
  // Moves the end to byte 1000, so 99000 of the 100000 bytes are gone.
  ASSERT_TRUE(::SetFilePointerEx(writer, end, nullptr, FILE_BEGIN));
  ASSERT_TRUE(::SetEndOfFile(writer));
  ::CloseHandle(writer);
  // Size is the length taken at Open; it is not asked again after the cut.
  EXPECT_EQ(result.file.Size(), 100000u);  // as when it was opened
  // Asked for 100000 bytes, the read gets only the 1000 that are left.
  EXPECT_EQ(ReadOf(result.file, 0, 100000).size(), 1000u);
  EXPECT_EQ(ReadOf(result.file, 50000, 10), "");
}

// The host keeps its tables open for writing while the program reads them.
TEST(InputFileWin32, FileOpenForWritingByAnotherIsRead) {
  TempFolder folder;
  const std::string path = folder.Path("SOLUC.DBF");
  Write(path, "tabla abierta");
  // The writer opens first. Open then succeeds only if its own share mode lets an existing
  // read-write handle stay open.
  const HANDLE writer = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  const auto result = educa::platform::InputFile::Open(path);
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(ReadOf(result.file, 0, 100), "tabla abierta");
  ::CloseHandle(writer);
}

// `name` labels the case in test output; `path` builds the path inside the test's fresh folder,
// creating what it needs; `error` is the errno expected from Open.
struct RefusedCase {
  const char* name;
  std::function<std::string(const TempFolder&)> path;
  int error;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class InputFileRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(InputFileRefused, GivesTheErrnoOfItsCause) {
  TempFolder folder;
  const auto result = educa::platform::InputFile::Open(GetParam().path(folder));
  EXPECT_EQ(result.error, GetParam().error);
  // A refused open is never reported as notRegularFile, and it leaves an empty file whose Size is
  // 0.
  EXPECT_FALSE(result.notRegularFile);
  EXPECT_EQ(result.file.Size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputFileRefused,
    testing::Values(RefusedCase{"missing_file", [](const TempFolder& f) { return f.Path("NOEXISTE.DBF"); }, ENOENT},
                    RefusedCase{"missing_folder", [](const TempFolder& f) { return f.Path("no-existe\\ASIG.DBF"); },
                                ENOENT},
                    RefusedCase{"folder",
                                [](const TempFolder& f) {
                                  // A folder named like a table is reported as EISDIR.
                                  std::filesystem::create_directory(f.Path("CARPETA.DBF"));
                                  return f.Path("CARPETA.DBF");
                                },
                                EISDIR}),
    test_support::CaseName{});

}  // namespace
