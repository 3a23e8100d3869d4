// SPDX-License-Identifier: GPL-3.0-or-later
// Plenhora.ini written on Windows: created, updated in place keeping its other lines, and
// refused with the message the host's user reads when it may not be written.
#include "platform/PrivateProfile.h"
#include "support/CaseName.h"

#include "ChildProcess.h"
#include "Win32TestSupport.h"

#include <cstdlib>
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
  // With no file there, the section header and the key are written with CRLF line ends.
  educa::platform::WriteProfileValue(path, "Transformadores", "Transformado", "0");
  EXPECT_EQ(Read(path), "[Transformadores]\r\nTransformado=0\r\n");
  // Names lists hidden files too, so a temporary file left beside the ini would fail this check.
  EXPECT_EQ(folder.Names(), Names{"Plenhora.ini"});
}

TEST(PrivateProfileWin32, ExistingFileKeepsItsOtherLines) {
  TempFolder folder;
  const std::string path = folder.Path("Plenhora.ini");
  Write(path, "[General]\r\nRuta=C:\\PLEN\r\n[Transformadores]\r\nTransformado=0\r\n[Final]\r\nA=1\r\n");
  // Only the value changes, in place; the sections before and after keep their order and bytes.
  educa::platform::WriteProfileValue(path, "Transformadores", "Transformado", "1");
  EXPECT_EQ(Read(path), "[General]\r\nRuta=C:\\PLEN\r\n[Transformadores]\r\nTransformado=1\r\n[Final]\r\nA=1\r\n");
  EXPECT_EQ(folder.Names(), Names{"Plenhora.ini"});
}

// ASCII text as UTF-16 of the given order, after its byte order mark.
std::string Utf16(const std::string& ascii, bool bigEndian) {
  // Worked example: Utf16("A\n", false) gives FF FE 'A' 00 '\n' 00, and with `true` it gives FE FF
  // 00 'A' 00 '\n'. This holds only for ASCII, where each character is one code unit with a zero
  // high byte.
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char c : ascii) {
    out += bigEndian ? '\0' : c;
    out += bigEndian ? c : '\0';
  }
  return out;
}

struct EncodingCase {
  const char* name;
  // `before` is the file's bytes before WriteProfileValue; `after` is the exact bytes expected
  // once Transformado=1 is set.
  std::string before;
  std::string after;
};

void PrintTo(const EncodingCase& c, std::ostream* out) { *out << c.name; }

class PrivateProfileEncoding : public testing::TestWithParam<EncodingCase> {};

// A file in UTF-16 stays in UTF-16 of its order, and each line end stays as it was, as with
// the system's own WritePrivateProfileString.
TEST_P(PrivateProfileEncoding, IsKeptOnDisk) {
  TempFolder folder;
  const std::string path = folder.Path("Plenhora.ini");
  Write(path, GetParam().before);
  educa::platform::WriteProfileValue(path, "Transformadores", "Transformado", "1");
  EXPECT_EQ(Read(path), GetParam().after);
  EXPECT_EQ(folder.Names(), Names{"Plenhora.ini"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateProfileEncoding,
    testing::Values(EncodingCase{"utf16_le_crlf", Utf16("[General]\r\nA=1\r\n", false),
                                 Utf16("[General]\r\nA=1\r\n[Transformadores]\r\nTransformado=1\r\n", false)},
                    EncodingCase{"utf16_be_lf", Utf16("[Transformadores]\nTransformado=0\n", true),
                                 Utf16("[Transformadores]\nTransformado=1\n", true)},
                    EncodingCase{"utf16_le_cr", Utf16("[Transformadores]\rTransformado=0\r[Final]\r", false),
                                 Utf16("[Transformadores]\rTransformado=1\r[Final]\r", false)},
                    EncodingCase{"ansi_cr", "[General]\rRuta=C:\\PLEN\r",
                                 "[General]\rRuta=C:\\PLEN\r[Transformadores]\rTransformado=1\r"}),
    test_support::CaseName{});

// One of two processes that set keys of the same file at once; its task is "KEY:PATH".
TEST(PrivateProfileWin32Child, SetsKeys) {
  const char* task = win32_test::ChildTask();
  // ChildTask gives null when the test binary runs normally, so this test does nothing unless
  // StartChild launched it.
  if (task == nullptr) GTEST_SKIP() << "run by TwoProcessesAtOnceLoseNoUpdate";
  const std::string text = task;
  // The split is at the first ':' because the key holds none while the path does (its drive).
  // "Hora:C:\x\Plenhora.ini" gives key "Hora" and path "C:\x\Plenhora.ini".
  const std::string key = text.substr(0, text.find(':'));
  const std::string path = text.substr(text.find(':') + 1);
  for (int i = 0; i < 60; ++i) {
    // Each call sets one new key, from key0=0 to key59=59, so every one of the 60 writes must
    // survive.
    educa::platform::WriteProfileValue(path, "Transformadores", key + std::to_string(i), std::to_string(i));
  }
}

// Every key is written once: an update lost to the other process shows as a missing key.
TEST(PrivateProfileWin32, TwoProcessesAtOnceLoseNoUpdate) {
  TempFolder folder;
  const std::string path = folder.Path("Plenhora.ini");
  Write(path, "[General]\r\nRuta=C:\\PLEN\r\n");
  // Both children start before either is waited on, so their writes to the same file can overlap;
  // the two key prefixes keep their keys apart.
  const HANDLE first = win32_test::StartChild("PrivateProfileWin32Child.SetsKeys", "Transformado:" + path);
  const HANDLE second = win32_test::StartChild("PrivateProfileWin32Child.SetsKeys", "Hora:" + path);
  EXPECT_EQ(win32_test::WaitForChild(first), 0u);
  EXPECT_EQ(win32_test::WaitForChild(second), 0u);
  const std::string text = Read(path);
  for (const char* key : {"Transformado", "Hora"}) {
    for (int i = 0; i < 60; ++i) {
      // The file began with CRLF lines, so each of the 120 keys must appear as its own CRLF-ended
      // line.
      const std::string line = key + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
      EXPECT_NE(text.find(line), std::string::npos) << line;
    }
  }
  // Neither process may leave a temporary or lock file behind.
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
  // The snapshot is taken after the case's setup, so the refused write is compared against the
  // prepared state.
  const Names namesBefore = folder.Names();
  const std::string before = Read(path);
  try {
    educa::platform::WriteProfileValue(path, "Transformadores", "Transformado", "1");
    // Reaching this line means the write returned without throwing.
    ADD_FAILURE() << "wrote " << path;
  } catch (const educa::platform::ProfileWriteError& error) {
    // The message quotes the path exactly as it was passed in.
    EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
  }
  // Neither the file's bytes nor the folder's listing may change: no partial write and no leftover
  // file.
  EXPECT_EQ(Read(path), before);
  EXPECT_EQ(folder.Names(), namesBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrivateProfileRefused,
                         testing::Values(RefusedCase{"read_only_file",
                                                     [](const TempFolder& folder) {
                                                       const std::string path = folder.Path("Plenhora.ini");
                                                       Write(path, "[Transformadores]\r\nTransformado=0\r\n");
                                                       // TempFolder clears read-only attributes before
                                                       // removing the folder, so this file does not block
                                                       // cleanup.
                                                       win32_test::MakeReadOnly(path);
                                                       return path;
                                                     }},
                                         RefusedCase{"folder_in_the_files_place",
                                                     [](const TempFolder& folder) {
                                                       std::filesystem::create_directory(folder.Path("Plenhora.ini"));
                                                       return folder.Path("Plenhora.ini");
                                                     }},
                                         RefusedCase{"missing_folder",
                                                     [](const TempFolder& folder) {
                                                       // The parent folder does not exist; because the
                                                       // folder listing must stay the same, the write must
                                                       // not create it.
                                                       return folder.Path("no-existe\\Plenhora.ini");
                                                     }}),
                         test_support::CaseName{});

}  // namespace
