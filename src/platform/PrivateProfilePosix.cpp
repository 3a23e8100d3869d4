// SPDX-License-Identifier: GPL-3.0-or-later
// The ini file held against other writers on POSIX: a lock on the file's own descriptor.
#include "platform/PrivateProfile.h"
#include "platform/PrivateProfileLock.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace educa::platform {

namespace {

enum class Locked { Yes, Busy, Failed };

// One try at the lock on the whole file, without waiting. A file system that has no locks is
// written without.
Locked TryLockWhole(int fd) {
#ifdef F_OFD_SETLK
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return Locked::Yes;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return Locked::Busy;
    if (errno != EINVAL) return errno == ENOLCK || errno == EOPNOTSUPP ? Locked::Yes : Locked::Failed;
    break;  // a kernel without these locks: flock below
  }
#endif
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Locked::Yes;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return Locked::Busy;
    return errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL ? Locked::Yes : Locked::Failed;
  }
}

// Waits for the lock on the whole file, kProfileLockWaitMilliseconds at the most: tries again
// every 20 ms while another program holds it.
Locked LockWhole(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProfileLockWaitMilliseconds);
  for (;;) {
    const Locked locked = TryLockWhole(fd);
    if (locked != Locked::Busy || std::chrono::steady_clock::now() >= deadline) return locked;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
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
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      throw ProfileWriteError(path);
    }
    if (const Locked locked = LockWhole(fd); locked != Locked::Yes) {
      ::close(fd);
      throw locked == Locked::Busy ? ProfileWriteError::Busy(path) : ProfileWriteError(path);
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

}  // namespace educa::platform
