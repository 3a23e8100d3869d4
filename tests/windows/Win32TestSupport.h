// SPDX-License-Identifier: GPL-3.0-or-later
// What the Windows edition's own tests share: a folder of their own, whole-file reads and
// writes, file attributes, and the errno value of a system error.
#pragma once

#include "base/ErrorText.h"
#include "platform/Win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace win32_test {

namespace fs = std::filesystem;

// A folder of its own under the temporary folder, removed with everything in it at the end of
// the test (read-only attributes included, which would stop the removal).
class TempFolder {
 public:
  TempFolder() {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');  // parameterized tests' names hold slashes
    path_ = fs::temp_directory_path() / ("educa-win32-" + std::to_string(::GetCurrentProcessId()) + "-" + name);
    Remove();
    fs::create_directories(path_);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() { Remove(); }

  // The path of `name` (UTF-8) in the folder, as the program would be given it.
  std::string Path(const std::string& name) const {
    return educa::platform::win32::Utf8(path_.wstring()) + "\\" + name;
  }

  // The names in the folder, sorted; hidden files too, so that a temporary file left behind
  // shows.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) {
      names.push_back(educa::platform::win32::Utf8(entry.path().filename().wstring()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  void Remove() const {
    std::error_code ignored;
    if (!fs::exists(path_, ignored)) return;
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(path_, ignored);  // a folder left behind only costs space in the temporary folder
  }

  fs::path path_;
};

// Paths are UTF-8, as the program holds them.
inline std::string Read(const std::string& path) {
  std::ifstream in(fs::path(educa::platform::win32::Wide(path)), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(fs::path(educa::platform::win32::Wide(path)), std::ios::binary) << bytes;
}

inline DWORD Attributes(const std::string& path) {
  return ::GetFileAttributesW(educa::platform::win32::Wide(path).c_str());
}

inline void MakeReadOnly(const std::string& path) {
  ASSERT_TRUE(::SetFileAttributesW(educa::platform::win32::Wide(path).c_str(), FILE_ATTRIBUTE_READONLY)) << path;
}

// The errno value `action` fails with as educa::SystemError; 0 when it does not fail.
inline int SystemErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const educa::SystemError& error) {
    return error.Code();
  }
  return 0;
}

}  // namespace win32_test
