// SPDX-License-Identifier: GPL-3.0-or-later
// Plenhora.ini written by real processes: two at once, and a user who may write the file but
// not its folder.
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Starts a program and gives its process id.
pid_t Start(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0) << arguments[0];
  return pid;
}

// Its exit status, or -1 when a signal ended it.
int Wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sets `key`0 .. `key`<count-1> of [Transformadores], one update each.
std::vector<std::string> Writer(const std::string& path, const std::string& key, int count) {
  return {PROFILE_WRITER, path, "Transformadores", key, "v", std::to_string(count)};
}

// The keys `key`0 .. `key`<count-1> that `text` lacks.
std::vector<std::string> Missing(const std::string& text, const std::string& key, int count) {
  std::vector<std::string> missing;
  for (int i = 0; i < count; ++i) {
    const std::string line = key + std::to_string(i) + "=v" + std::to_string(i) + "\r\n";
    if (text.find(line) == std::string::npos) missing.push_back(line);
  }
  return missing;
}

class ProfileWriters : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');  // parameterized tests' names hold slashes
    folder_ = fs::temp_directory_path() / ("educa-ini-writers-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    path_ = (folder_ / "Plenhora.ini").string();
  }
  void TearDown() override { fs::remove_all(folder_); }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    return names;
  }

  fs::path folder_;
  std::string path_;
};

// Each update reads the file, changes its keys and puts the new file in place; without a lock
// held across the three, a writer's new file would lack the key the other just added. Every
// key is written once, so a lost update shows as a missing key.
TEST_F(ProfileWriters, TwoAtOnceLoseNoUpdate) {
  std::ofstream(path_, std::ios::binary) << "[General]\r\nRuta=/srv/plen\r\n";
  constexpr int kTimes = 200;
  const pid_t first = Start(Writer(path_, "Transformado", kTimes));
  const pid_t second = Start(Writer(path_, "Hora", kTimes));
  EXPECT_EQ(Wait(first), 0);
  EXPECT_EQ(Wait(second), 0);
  const std::string text = Read(path_);
  EXPECT_TRUE(text.starts_with("[General]\r\nRuta=/srv/plen\r\n[Transformadores]\r\n")) << text;
  EXPECT_EQ(Missing(text, "Transformado", kTimes), std::vector<std::string>{});
  EXPECT_EQ(Missing(text, "Hora", kTimes), std::vector<std::string>{});
  EXPECT_EQ(Names(), std::vector<std::string>{"Plenhora.ini"});
}

// Two writers that find no file: one of them creates it, and it gets all the keys of both.
TEST_F(ProfileWriters, TwoAtOnceOnAMissingFile) {
  const pid_t first = Start(Writer(path_, "Transformado", 50));
  const pid_t second = Start(Writer(path_, "Hora", 50));
  EXPECT_EQ(Wait(first), 0);
  EXPECT_EQ(Wait(second), 0);
  const std::string text = Read(path_);
  EXPECT_EQ(Missing(text, "Transformado", 50), std::vector<std::string>{});
  EXPECT_EQ(Missing(text, "Hora", 50), std::vector<std::string>{});
  EXPECT_EQ(Names(), std::vector<std::string>{"Plenhora.ini"});
}

struct OtherUserCase {
  const char* name;
  mode_t fileMode;
  int exitStatus;         // the writer's
  const char* textAfter;  // the file's
};

void PrintTo(const OtherUserCase& row, std::ostream* out) { *out << row.name; }

class ProfileOtherUser : public ProfileWriters, public testing::WithParamInterface<OtherUserCase> {};

// The host's folder belongs to another user (root here, mode 0755) and takes no new file from
// the user who runs the program; the ini file in it is writable for all. It is then updated
// in place, the same file (its owner and mode as they were), and nothing else is left there.
// A file the user may not write stays as it was.
TEST_P(ProfileOtherUser, WritesTheFileInPlaceWhenItMay) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the writer as another user";
  // The new text is shorter than the old: what was beyond its end must go.
  const std::string before = "[General]\nRuta=/srv/plen\n[Transformadores]\nTransformado=0000000000\n";
  std::ofstream(path_, std::ios::binary) << before;
  ASSERT_EQ(::chmod(path_.c_str(), GetParam().fileMode), 0);
  ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
  struct stat old {};
  ASSERT_EQ(::stat(path_.c_str(), &old), 0);

  const std::vector<std::string> arguments = {"setpriv",         "--reuid=nobody", "--regid=nogroup",
                                              "--clear-groups",  PROFILE_WRITER,   path_,
                                              "Transformadores", "Transformado",   "x0"};
  EXPECT_EQ(Wait(Start(arguments)), GetParam().exitStatus);

  EXPECT_EQ(Read(path_), GetParam().textAfter);
  struct stat now {};
  ASSERT_EQ(::stat(path_.c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, old.st_ino);
  EXPECT_EQ(now.st_uid, 0u);
  EXPECT_EQ(now.st_mode & 07777, GetParam().fileMode);
  EXPECT_EQ(Names(), std::vector<std::string>{"Plenhora.ini"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileOtherUser,
    testing::Values(OtherUserCase{"writable_file_updated_in_place", 0666, 0,
                                  "[General]\nRuta=/srv/plen\n[Transformadores]\nTransformado=x0\n"},
                    OtherUserCase{"read_only_file_refused", 0644, 1,
                                  "[General]\nRuta=/srv/plen\n[Transformadores]\nTransformado=0000000000\n"}),
    test_support::CaseName{});

}  // namespace
