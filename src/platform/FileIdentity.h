// SPDX-License-Identifier: GPL-3.0-or-later
// Which file a path names, however it is spelled: through "..", "./", a link, or another
// letter case where the system ignores case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace educa::platform {

// The file's identity: the device and inode on a POSIX system, the volume's serial number and
// the file index on Windows. Two paths name the same file when their identities are equal.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at `path`, links followed; nothing when there is no such file or the
// system will not say.
std::optional<FileIdentity> IdentifyFile(const std::string& path);

}  // namespace educa::platform
