// SPDX-License-Identifier: GPL-3.0-or-later
// The host result file: one key updated, every other byte kept, never half written.
#include "platform/PrivateProfile.h"
#include "support/ExpectMessage.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// UTF-8 text as a UTF-16 file: its byte order mark, then the units in that order.
std::string Utf16(std::u8string_view utf8, bool bigEndian) {
  // The byte order mark comes first, in the chosen order; the code units follow.
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The sequence length is read from the lead byte: below 0x80 one byte, below 0xE0 two, below
    // 0xF0 three, otherwise four. Only well-formed UTF-8 is handled.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's payload bits. For length 2, 0x7F >> 2 = 0x1F; for length 3 it
    // is 0x0F; for length 4 it is 0x07.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    // Each continuation byte adds six bits. For ñ, C3 B1 gives (0x03 << 6) | 0x31 = 0xF1.
    for (std::size_t k = 1; k < length; ++k) point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
    std::u16string units;
    // Above the first plane the point becomes a surrogate pair. For U+1D11E, subtracting 0x10000
    // leaves 0xD11E; 0xD11E >> 10 = 0x34 gives 0xD834, and 0xD11E & 0x3FF = 0x11E gives 0xDD1E.
    if (point >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(point);
    }
    for (const char16_t unit : units) {
      // Each unit is split into a high and a low byte, written high first for big-endian and low
      // first otherwise.
      const char high = static_cast<char>(unit >> 8);
      const char low = static_cast<char>(unit & 0xFF);
      out += bigEndian ? high : low;
      out += bigEndian ? low : high;
    }
  }
  return out;
}
std::string Utf16(const char* text, bool bigEndian) {
  // Narrow literals, read as UTF-8 bytes, can be passed directly; the bytes are only reinterpreted
  // as char8_t, not converted.
  return Utf16(std::u8string_view(reinterpret_cast<const char8_t*>(text)), bigEndian);
}

// One row: the whole file as bytes before the update, and the exact bytes expected after it.
struct UpdateCase {
  const char* name;
  std::string before;
  std::string after;
};

// Cases are named in test listings by their name alone.
void PrintTo(const UpdateCase& row, std::ostream* out) { *out << row.name; }

class UpdateProfileText : public testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateProfileText, ChangesOnlyTheKey) {
  // Each row sets Transformado in [Transformadores] to "1", and the result is compared byte for
  // byte, so any change beyond that key fails.
  EXPECT_EQ(educa::platform::UpdateProfileText(GetParam().before, "Transformadores", "Transformado", "1"),
            GetParam().after);
}

// Names match without regard to case or surrounding blanks, and a matched line is rewritten as
// Transformado=1. A missing key goes after the section's last entry, before its blank lines. A
// missing section is appended at the end, after a line end is added if the file lacks one. New
// lines copy the file's line ending (CRLF for an empty file), while each existing line keeps its
// own. Only the first matching section changes, and ';' lines are never keys. Marks and bytes that
// are not UTF-8 stay. In the last row the new section goes before the odd final byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateProfileText,
    testing::Values(UpdateCase{"empty_file_gets_section_and_key", "", "[Transformadores]\r\nTransformado=1\r\n"},
                    UpdateCase{"value_replaced_crlf", "[Transformadores]\r\nTransformado=0\r\n",
                               "[Transformadores]\r\nTransformado=1\r\n"},
                    UpdateCase{"other_sections_keys_and_comments_kept",
                               "; Plenhora\r\n[General]\r\nRuta=C:\\PLEN\r\n\r\n[Transformadores]\r\n"
                               "Otro = x\r\nTransformado=0\r\n[Final]\r\nA=1\r\n",
                               "; Plenhora\r\n[General]\r\nRuta=C:\\PLEN\r\n\r\n[Transformadores]\r\n"
                               "Otro = x\r\nTransformado=1\r\n[Final]\r\nA=1\r\n"},
                    UpdateCase{"names_match_without_case_and_blanks", "[ TRANSFORMADORES ]\ntransformado = 0\n",
                               "[ TRANSFORMADORES ]\nTransformado=1\n"},
                    UpdateCase{"lf_file_stays_lf", "[General]\nRuta=x\n",
                               "[General]\nRuta=x\n[Transformadores]\nTransformado=1\n"},
                    UpdateCase{"no_trailing_newline_gets_one_before_the_new_section", "[General]\r\nRuta=x",
                               "[General]\r\nRuta=x\r\n[Transformadores]\r\nTransformado=1\r\n"},
                    UpdateCase{"no_trailing_newline_on_the_key_stays_so", "[Transformadores]\r\nTransformado=0",
                               "[Transformadores]\r\nTransformado=1"},
                    UpdateCase{"missing_key_goes_after_the_sections_last_entry",
                               "[Transformadores]\r\nOtro=2\r\n\r\n[Final]\r\nA=1\r\n",
                               "[Transformadores]\r\nOtro=2\r\nTransformado=1\r\n\r\n[Final]\r\nA=1\r\n"},
                    UpdateCase{"missing_key_in_an_empty_last_section", "[General]\nA=1\n[Transformadores]\n",
                               "[General]\nA=1\n[Transformadores]\nTransformado=1\n"},
                    UpdateCase{"commented_key_is_not_the_key", "[Transformadores]\n;Transformado=0\n",
                               "[Transformadores]\n;Transformado=0\nTransformado=1\n"},
                    UpdateCase{"key_of_another_section_is_not_touched", "[General]\nTransformado=0\n",
                               "[General]\nTransformado=0\n[Transformadores]\nTransformado=1\n"},
                    UpdateCase{"first_of_two_sections_wins",
                               "[Transformadores]\nTransformado=0\n[Transformadores]\nTransformado=0\n",
                               "[Transformadores]\nTransformado=1\n[Transformadores]\nTransformado=0\n"},
                    UpdateCase{"byte_order_mark_kept", "\xEF\xBB\xBF[Transformadores]\r\nTransformado=0\r\n",
                               "\xEF\xBB\xBF[Transformadores]\r\nTransformado=1\r\n"},
                    UpdateCase{"ansi_bytes_elsewhere_kept", "[General]\r\nNombre=Ikastola Peñas \xF1\r\n",
                               "[General]\r\nNombre=Ikastola Peñas \xF1\r\n[Transformadores]\r\nTransformado=1\r\n"},
                    UpdateCase{"cr_file_stays_cr", "[General]\rRuta=x\r[Transformadores]\rTransformado=0\r[Final]\rA=1",
                               "[General]\rRuta=x\r[Transformadores]\rTransformado=1\r[Final]\rA=1"},
                    UpdateCase{"cr_file_gets_cr_on_new_lines", "[General]\rRuta=x\r",
                               "[General]\rRuta=x\r[Transformadores]\rTransformado=1\r"},
                    UpdateCase{"each_line_keeps_its_own_end", "[Transformadores]\rOtro=1\nTransformado=0\r\n[Final]\r",
                               "[Transformadores]\rOtro=1\nTransformado=1\r\n[Final]\r"},
                    UpdateCase{"utf16_le_value_replaced", Utf16("[Transformadores]\r\nTransformado=0\r\n", false),
                               Utf16("[Transformadores]\r\nTransformado=1\r\n", false)},
                    UpdateCase{"utf16_be_value_replaced", Utf16("[Transformadores]\nTransformado=0\n", true),
                               Utf16("[Transformadores]\nTransformado=1\n", true)},
                    UpdateCase{"utf16_le_cr_section_added", Utf16("[General]\rNombre=Ikastola Peñas €\r", false),
                               Utf16("[General]\rNombre=Ikastola Peñas €\r[Transformadores]\rTransformado=1\r", false)},
                    UpdateCase{"utf16_be_key_added_to_its_section", Utf16("[Transformadores]\r\nOtro=ñ\r\n", true),
                               Utf16("[Transformadores]\r\nOtro=ñ\r\nTransformado=1\r\n", true)},
                    // A character beyond the first plane (two units), and a lone surrogate and an odd last
                    // byte that no text encoding makes: all come back as they were.
                    UpdateCase{"utf16_other_units_kept_as_they_were",
                               Utf16("[A]\r\nB=\U0001D11E\r\n", false) + std::string("\x00\xD8\r\x00\n\x00\x41", 7),
                               Utf16("[A]\r\nB=\U0001D11E\r\n", false) + std::string("\x00\xD8\r\x00\n\x00", 6) +
                                   Utf16("[Transformadores]\r\nTransformado=1\r\n", false).substr(2) + "\x41"}),
    test_support::CaseName{});

// A folder of its own for each test, removed afterwards.
class ProfileFile : public testing::Test {
 protected:
  // The folder name joins the process id and the test name, so no two tests share files, and
  // leftovers from an earlier run are cleared first.
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("educa-ini-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    path_ = (folder_ / "Plenhora.ini").string();
  }
  void TearDown() override {
    // Owner rights are added back to the folder before remove_all, so cleanup can still enter and
    // delete it.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_);
  }

  static std::string Read(const fs::path& path) {
    // Binary mode, so line ends are compared exactly as stored.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // Nothing but the named files: no temporary file left behind.
  std::size_t Entries() const {
    // A count of 1 means the folder holds only the profile file.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }
  // The error must be ProfileWriteError, and its message must name the path exactly as it was
  // passed in.
  void ExpectUnableToWrite(const std::string& path) {
    EXPECT_THROW_MSG(educa::platform::WriteProfileValue(path, "Transformadores", "Transformado", "1"),
                     educa::platform::ProfileWriteError, "Unable to write to " + path);
  }

  fs::path folder_;
  std::string path_;
};

TEST_F(ProfileFile, MissingFileIsCreatedWithTwoLines) {
  // A file that did not exist is written with CRLF line ends.
  educa::platform::WriteProfileValue(path_, "Transformadores", "Transformado", "0");
  EXPECT_EQ(Read(path_), "[Transformadores]\r\nTransformado=0\r\n");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(ProfileFile, ExistingFileKeepsItsOtherLinesAndItsPermissions) {
  Write(path_, "[General]\nRuta=/srv/plen\n[Transformadores]\nTransformado=0\n");
  // An unusual mode is set so the check below can tell whether the update keeps it; only the
  // perms::all bits are compared.
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  educa::platform::WriteProfileValue(path_, "Transformadores", "Transformado", "1");
  EXPECT_EQ(Read(path_), "[General]\nRuta=/srv/plen\n[Transformadores]\nTransformado=1\n");
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(ProfileFile, ReadOnlyFileIsRefusedAndLeftAsItWas) {
  Write(path_, "[Transformadores]\r\nTransformado=0\r\n");
  // Read-only for everyone: the update must fail, and the check below confirms the file's bytes
  // are unchanged.
  fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ExpectUnableToWrite(path_);
  EXPECT_EQ(Read(path_), "[Transformadores]\r\nTransformado=0\r\n");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(ProfileFile, MissingFolderIsRefused) {
  // The parent folder is not created on demand; the write fails instead.
  ExpectUnableToWrite((folder_ / "no-such-folder" / "Plenhora.ini").string());
}

TEST_F(ProfileFile, FolderInPlaceOfTheFileIsRefused) {
  // A directory at the profile path must make the write fail, not be replaced.
  fs::create_directory(path_);
  ExpectUnableToWrite(path_);
}

#ifndef _WIN32
// A pipe or a device where the file should be is refused at once: nothing waits for a reader
// or a writer at the other end, which would leave the window hanging at its close.
TEST_F(ProfileFile, PipeOrDeviceInPlaceOfTheFileIsRefusedAtOnce) {
  // A FIFO at the profile path: opening it for writing would wait for a reader.
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  ExpectUnableToWrite(path_);
  fs::remove(path_);
  // A link to a device is refused too, unlike the link to a regular file in
  // LinkedFileIsUpdatedWhereItLies.
  fs::create_symlink("/dev/null", path_);
  ExpectUnableToWrite(path_);
}
#endif

TEST_F(ProfileFile, LinkedFileIsUpdatedWhereItLies) {
  const fs::path real = folder_ / "real.ini";
  Write(real, "[Transformadores]\nTransformado=0\n");
  // The profile path is a symbolic link. Afterwards it must still be a link, and the new value
  // must appear in the file it points to.
  fs::create_symlink(real, path_);
  educa::platform::WriteProfileValue(path_, "Transformadores", "Transformado", "1");
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(Read(real), "[Transformadores]\nTransformado=1\n");
}

}  // namespace
