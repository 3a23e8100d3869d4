// SPDX-License-Identifier: GPL-3.0-or-later
// The ini file held against other writers on POSIX: a lock on the file's own descriptor.
#include "platform/PrivateProfile.h"
#include "platform/PrivateProfileLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Waits for the lock on the whole file. A file system that has no locks is written without.
bool LockWhole(int fd) {
#ifdef F_OFD_SETLKW
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLKW, &lock) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EINVAL) break;  // a kernel without these locks: flock below
    for (;;) {
      if (::flock(fd, LOCK_EX) == 0) return true;
      if (errno != EINTR) break;
    }
    break;
  }
#else
  for (;;) {
    if (::flock(fd, LOCK_EX) == 0) return true;
    if (errno != EINTR) break;
  }
#endif
  return errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

ProfileLock::ProfileLock(const std::string& path) : path_(path) {
  // Each new round means another writer put its file in place meanwhile: its update is done.
  for (;;) {
    struct stat named {};
    bool missing = false;
    if (::stat(path.c_str(), &named) != 0) {
      if (errno != ENOENT) throw ProfileWriteError(path);
      missing = true;
    } else if (!S_ISREG(named.st_mode)) {
      // A folder, a device or a pipe: refused without opening it, so nothing waits for it.
      throw ProfileWriteError(path);
    }
    // A dangling link makes an exclusive creation fail: the file it names is then created
    // through it, without knowing whether it was us.
    struct stat link {};
    const bool dangling = missing && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    const int create = missing ? (dangling ? O_CREAT : O_CREAT | O_EXCL) : 0;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | create, 0666);
    if (fd < 0) {
      if ((errno == EEXIST && missing) || (errno == ENOENT && !missing)) continue;  // it came or went meanwhile
      throw ProfileWriteError(path);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !LockWhole(fd)) {
      ::close(fd);
      throw ProfileWriteError(path);
    }
    // The name may lead to a new file by now, put there by the writer we waited for.
    if (::stat(path.c_str(), &named) != 0 || !SameFile(named, opened)) {
      ::close(fd);
      continue;
    }
    fd_ = fd;
    created_ = missing && !dangling;
    device_ = static_cast<unsigned long long>(opened.st_dev);
    inode_ = static_cast<unsigned long long>(opened.st_ino);
    break;
  }
  const int fd = static_cast<int>(fd_);
  char buffer[8192];
  for (off_t offset = 0;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      throw ProfileWriteError(path);
    }
    if (got == 0) break;
    bytes_.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
}

ProfileLock::~ProfileLock() {
  // The empty file made for the lock goes again when nothing was written to its name.
  struct stat named {};
  if (created_ && !kept_ && ::stat(path_.c_str(), &named) == 0 && named.st_size == 0 &&
      static_cast<unsigned long long>(named.st_dev) == device_ &&
      static_cast<unsigned long long>(named.st_ino) == inode_) {
    ::unlink(path_.c_str());
  }
  ::close(static_cast<int>(fd_));
}

}  // namespace platform
