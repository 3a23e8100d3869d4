// SPDX-License-Identifier: GPL-3.0-or-later
// Updating one key of a Windows ini file, keeping every other byte of it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace educa::platform {

// A file that could not be written; what() names it: "Unable to write to <path>".
class ProfileWriteError : public std::runtime_error {
 public:
  explicit ProfileWriteError(const std::string& path);
  // The file held by another program for longer than an update waits (kProfileLockWait).
  static ProfileWriteError Busy(const std::string& path);

 private:
  ProfileWriteError(const std::string& path, std::string_view reason);
};

// The text of an ini file after setting `key` of `section` to `value`. Section and key names
// match without regard to case and surrounding blanks; the first section of the name wins.
// The key's line is replaced, or a new line is put after the section's last entry, or the
// section is added at the end. Every other line keeps its bytes, its line end included; new
// lines take the file's own line end (CR LF for a file that has none yet; a file whose lines
// end in CR alone gets CR). A text that starts with a UTF-16 byte order mark (FF FE, or FE FF
// big-endian) is read and written in UTF-16 of that order, as the system's own function does.
std::string UpdateProfileText(std::string_view text, std::string_view section, std::string_view key,
                              std::string_view value);

// Sets `key` of `section` to `value` in the ini file at `path`, creating the file when it is
// missing, as the system's WritePrivateProfileString does (a name of its own here: on Windows
// <windows.h> makes that name a macro). The new text replaces the file as a whole by the rules
// of FileReplacement (its permissions kept; rewritten in place where the folder takes no new
// file), so a failure never leaves a half-written file. The file is held against other
// writers from the read to the replacement (ProfileLock): two programs updating it at once
// both find their key in it. A read-only file, a missing file in a folder that cannot take it,
// or a folder, device or pipe in the file's place throws ProfileWriteError.
void WriteProfileValue(const std::string& path, std::string_view section, std::string_view key, std::string_view value);

}  // namespace educa::platform
