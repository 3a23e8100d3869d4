// SPDX-License-Identifier: GPL-3.0-or-later
// Where the running program lies, on Windows: the module's file name as the system reports it.
#include "platform/ProgramFolder.h"

#include "platform/Win32.h"

namespace platform {

std::string ProgramFile() {
  char path[MAX_PATH + 1] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, length);
}

std::string ProgramFolder() {
  const std::string file = ProgramFile();
  const auto separator = file.find_last_of("\\:");
  return separator == std::string::npos ? std::string() : file.substr(0, separator + 1);
}

std::string InstalledProgramFile() { return ProgramFile(); }

std::string InstalledProgramFolder() { return ProgramFolder(); }

}  // namespace platform
