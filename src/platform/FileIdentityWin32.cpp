// SPDX-License-Identifier: GPL-3.0-or-later
// A file's identity on Windows: the serial number of its volume and its file index.
#include "platform/FileIdentity.h"

#include "platform/Win32.h"

namespace educa::platform {

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  // No access asked for: a file that another program holds open, even without sharing, can
  // still say who it is. Links are followed to the file they name.
  const HANDLE file =
      ::CreateFileW(win32::Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = ::GetFileInformationByHandle(file, &information) != 0;
  ::CloseHandle(file);
  if (!known) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

}  // namespace educa::platform
