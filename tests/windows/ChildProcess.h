// SPDX-License-Identifier: GPL-3.0-or-later
// The test program started again as a process of its own, to run one case that the test it
// was started from watches: a test that needs two processes, or a process that dies.
#pragma once

#include "platform/Win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace win32_test {

// The value a child was started with, or nothing in a process the tests were started in.
inline const char* ChildTask() { return std::getenv("EDUCA_CHILD_TASK"); }

// Starts this program running only the test `test` (Suite.Name), with ChildTask() giving
// `task`, and gives its process handle.
inline HANDLE StartChild(const std::string& test, const std::string& task) {
  wchar_t self[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command =
      L"\"" + std::wstring(self, length) + L"\" --gtest_filter=" + std::wstring(test.begin(), test.end());
  ::SetEnvironmentVariableA("EDUCA_CHILD_TASK", task.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started =
      ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
  ::SetEnvironmentVariableA("EDUCA_CHILD_TASK", nullptr);
  EXPECT_TRUE(started) << ::GetLastError();
  if (!started) return nullptr;
  ::CloseHandle(process.hThread);
  return process.hProcess;
}

// Waits for the child and gives its exit code.
inline DWORD WaitForChild(HANDLE process) {
  DWORD code = 0xFFFFFFFF;
  if (process == nullptr) return code;
  ::WaitForSingleObject(process, 120000);
  ::GetExitCodeProcess(process, &code);
  ::CloseHandle(process);
  return code;
}

}  // namespace win32_test
