// SPDX-License-Identifier: GPL-3.0-or-later
// Where the running program lies, on POSIX.
#include "platform/ProgramFolder.h"

#include <filesystem>
#include <system_error>

namespace platform {

std::string ProgramFile() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

std::string ProgramFolder() {
  const std::string file = ProgramFile();
  const auto slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace platform
