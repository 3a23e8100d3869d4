// SPDX-License-Identifier: GPL-3.0-or-later
// A file's identity on a POSIX system: its device and inode.
#include "platform/FileIdentity.h"

#include <sys/stat.h>

namespace educa::platform {

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace educa::platform
