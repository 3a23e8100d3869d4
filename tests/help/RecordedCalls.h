// SPDX-License-Identifier: GPL-3.0-or-later
// The calls the recording help display wrote, for the tests that stand it beside them.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace help_test {

// Sets an environment variable of this process, which the display reads in the same process.
inline void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  ::_putenv_s(name, value.c_str());
#else
  ::setenv(name, value.c_str(), 1);
#endif
}

// The record file: set for the whole test program, emptied by ClearRecordedCalls, removed
// when the program ends.
inline std::filesystem::path RecordFile() {
  struct Record {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("hhctrl-record-" + std::to_string(::getpid()) + ".txt");
    Record() { SetVariable("HHCTRL_RECORD", path.string()); }
    ~Record() {
      std::error_code ignored;  // a file of this process alone; nothing to report at exit
      std::filesystem::remove(path, ignored);
    }
  };
  static const Record record;
  return record.path;
}

inline void ClearRecordedCalls() { std::filesystem::remove(RecordFile()); }

// One line per call: "command file data caller".
inline std::vector<std::string> RecordedCalls() {
  std::vector<std::string> calls;
  std::ifstream in(RecordFile());
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  return calls;
}

}  // namespace help_test
