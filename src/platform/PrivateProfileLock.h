// SPDX-License-Identifier: GPL-3.0-or-later
// The ini file held against other writers while one key of it is updated.
#pragma once

#include <string>

namespace educa::platform {

// Holds the ini file at `path` from before its bytes are read until the new file is in place,
// so that two programs updating it at once (the window and educa-export, or two windows) do
// not lose each other's key: the second reads what the first wrote. Its constructor reads the
// file (nothing when it is missing); a folder, device or pipe in its place, or a file that
// (on POSIX) cannot be opened for writing throws ProfileWriteError at once, without waiting,
// and a file another program keeps locked throws ProfileWriteError::Busy after
// kProfileLockWaitMilliseconds.
//
// On POSIX the lock is on the file itself (an open file description lock, or flock where the
// system has none; both belong to the descriptor, so that another descriptor the process
// opens and closes on the file does not drop it). As the update puts a new file in the old
// one's place, a writer that got the lock checks that the name still leads to the file it
// locked, and starts again on the new one when not. A missing file is created empty to be
// locked, and removed again when the update fails. On Windows a named mutex of the session,
// named after the file's full path, stands for the lock: a file open there would stop the
// replacement, and the system gives an abandoned mutex to the next waiter.
// How long an update waits for another writer to let the file go; then it gives up with
// ProfileWriteError::Busy rather than leave the program waiting for ever. An update holds the
// file for milliseconds: only a program that keeps it locked waits this long.
inline constexpr int kProfileLockWaitMilliseconds = 5000;

class ProfileLock {
 public:
  explicit ProfileLock(const std::string& path);
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;
  ~ProfileLock();

  // The file's bytes, read once the lock was held.
  const std::string& Bytes() const { return bytes_; }

  // The update is in place: a file created for the lock stays.
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  std::string bytes_;
  bool kept_ = false;
  bool created_ = false;
  long long fd_ = -1;  // a descriptor on POSIX, a mutex handle on Windows
  unsigned long long device_ = 0, inode_ = 0;
};

}  // namespace educa::platform
