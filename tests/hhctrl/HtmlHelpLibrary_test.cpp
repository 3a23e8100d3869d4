// SPDX-License-Identifier: GPL-3.0-or-later
// The display library as the help viewer loads it, in a program that has no Qt of its own: its
// help windows live in the help window program, which it starts at the first request, which
// ends when asked to close every window or when the program that started it ends, and whose
// end the program outlives. The windows are drawn offscreen: no display is needed.
#include "hhctrl/HtmlHelp.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

educa::hhctrl::HtmlHelpFunction Entry() {
  static void* library = ::dlopen(HHCTRL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  return reinterpret_cast<educa::hhctrl::HtmlHelpFunction>(::dlsym(library, educa::hhctrl::kEntryName));
}

// The help window programs started under this test's mark (an environment value they inherit).
std::vector<pid_t> WindowPrograms(const std::string& mark) {
  std::vector<pid_t> found;
  DIR* processes = ::opendir("/proc");
  while (const dirent* entry = processes ? ::readdir(processes) : nullptr) {
    const std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name != "hhctrl-window") continue;
    std::ifstream environ("/proc/" + pid + "/environ", std::ios::binary);
    const std::string variables((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
    if (variables.find("HHCTRL_TEST_MARK=" + mark + '\0') != std::string::npos) found.push_back(std::stoi(pid));
  }
  if (processes) ::closedir(processes);
  return found;
}

// Whether a process has ended: gone, or a zombie (whose sockets are closed) until reaped.
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t paren = line.rfind(')');
  return paren == std::string::npos || paren + 2 >= line.size() || line[paren + 2] == 'Z' || line[paren + 2] == 'X';
}

template <typename Predicate>
bool WaitFor(Predicate predicate) {
  for (int i = 0; i < 300; ++i) {
    if (predicate()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class HtmlHelpLibrary : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Entry(), nullptr) << ::dlerror();
    mark_ = std::to_string(::getpid()) + "-" + testing::UnitTest::GetInstance()->current_test_info()->name();
    ::setenv("HHCTRL_TEST_MARK", mark_.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  void TearDown() override {
    Entry()(0, nullptr, educa::hhctrl::HH_CLOSE_ALL, 0);
    for (const pid_t pid : WindowPrograms(mark_)) ::kill(pid, SIGKILL);
  }
  static educa::hhctrl::WindowHandle Contents() { return Entry()(0, EDUCA_CHM_PATH, educa::hhctrl::HH_DISPLAY_TOC, 0); }

  std::string mark_;
};

TEST_F(HtmlHelpLibrary, FirstRequestStartsOneWindowProgramAndClosingAllEndsIt) {
  EXPECT_EQ(Contents(), 0u) << "the window is another program's";
  ASSERT_TRUE(WaitFor([&] { return WindowPrograms(mark_).size() == 1; }));
  const pid_t program = WindowPrograms(mark_).front();
  EXPECT_NE(::getppid(), program);
  const char* keyword = "Plenhora.ini";
  Entry()(0, EDUCA_CHM_PATH, educa::hhctrl::HH_DISPLAY_INDEX, reinterpret_cast<std::uintptr_t>(keyword));
  Entry()(0, EDUCA_CHM_PATH, educa::hhctrl::HH_HELP_CONTEXT, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(WindowPrograms(mark_), std::vector<pid_t>{program}) << "later requests go to the same program";
  Entry()(0, nullptr, educa::hhctrl::HH_CLOSE_ALL, 0);
  EXPECT_TRUE(WaitFor([&] { return WindowPrograms(mark_).empty(); }));
}

TEST_F(HtmlHelpLibrary, TheCallerOutlivesAWindowProgramThatEndedAndGetsANewOne) {
  Contents();
  ASSERT_TRUE(WaitFor([&] { return WindowPrograms(mark_).size() == 1; }));
  const pid_t first = WindowPrograms(mark_).front();
  ::kill(first, SIGKILL);  // as the desktop's "force quit" would
  ASSERT_TRUE(WaitFor([&] { return Ended(first); }));
  EXPECT_EQ(Contents(), 0u);  // the write to the closed socket neither kills nor fails the caller
  EXPECT_TRUE(WaitFor([&] {
    const auto programs = WindowPrograms(mark_);
    return programs.size() == 1 && programs.front() != first;
  }));
}

TEST_F(HtmlHelpLibrary, WindowProgramEndsWithTheProgramThatStartedIt) {
  const pid_t caller = ::fork();
  if (caller == 0) {
    Contents();
    ::pause();  // until killed
    ::_exit(0);
  }
  ASSERT_TRUE(WaitFor([&] { return WindowPrograms(mark_).size() == 1; }));
  ::kill(caller, SIGKILL);
  ::waitpid(caller, nullptr, 0);
  EXPECT_TRUE(WaitFor([&] { return WindowPrograms(mark_).empty(); }));
}

TEST_F(HtmlHelpLibrary, WithoutAWayToShowWindowsTheRequestsComeToNothing) {
  ::setenv("QT_QPA_PLATFORM", "no-such-platform", 1);
  ::unsetenv("DISPLAY");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Contents(), 0u);
  EXPECT_TRUE(WaitFor([&] { return WindowPrograms(mark_).empty(); }));
  EXPECT_EQ(Contents(), 0u);
}

}  // namespace
