// SPDX-License-Identifier: GPL-3.0-or-later
// The calls the recording help display wrote, for the tests that stand it beside them.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace help_test {

// The record file: set for the whole test program, emptied by ClearRecordedCalls.
inline std::filesystem::path RecordFile() {
  static const std::filesystem::path file = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("hhctrl-record-" + std::to_string(::getpid()) + ".txt");
    ::setenv("HHCTRL_RECORD", path.c_str(), 1);
    return path;
  }();
  return file;
}

inline void ClearRecordedCalls() {
  std::filesystem::remove(RecordFile());
}

// One line per call: "command file data caller".
inline std::vector<std::string> RecordedCalls() {
  std::vector<std::string> calls;
  std::ifstream in(RecordFile());
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  return calls;
}

}  // namespace help_test
