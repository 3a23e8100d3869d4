// SPDX-License-Identifier: GPL-3.0-or-later
// Where the running program lies, on Windows: the module's file name as the system reports it.
#include "platform/ProgramFolder.h"

#include "platform/Win32.h"

namespace educa::platform {

std::string ProgramFile() {
  // Paths may be longer than MAX_PATH: the buffer grows until the name fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return win32::Utf8(path);
    }
    path.resize(path.size() * 2);
  }
}

std::string ProgramFolder() {
  const std::string file = ProgramFile();
  const auto separator = file.find_last_of("\\:");
  return separator == std::string::npos ? std::string() : file.substr(0, separator + 1);
}

std::string InstalledProgramFile() { return ProgramFile(); }

std::string InstalledProgramFolder() { return ProgramFolder(); }

}  // namespace educa::platform
