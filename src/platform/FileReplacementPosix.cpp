// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a file as a whole on POSIX: a hidden temporary file beside the target, fsync, rename.
#include "platform/FileReplacement.h"

#include "base/ErrorText.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

[[noreturn]] void Fail(int error) { throw educa::SystemError(error); }

// The file a path names once symbolic links in its last component are followed; a link that
// dangles gives the path it points to.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0;; ++hops) {
    struct stat status;
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    if (hops == 40) Fail(ELOOP);
    std::string target(std::max<std::size_t>(static_cast<std::size_t>(status.st_size), 255) + 1, '\0');
    for (;;) {
      const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
      if (length < 0) Fail(errno);
      if (static_cast<std::size_t>(length) < target.size()) {
        target.resize(static_cast<std::size_t>(length));
        break;
      }
      target.resize(target.size() * 2);
    }
    if (target.empty()) Fail(ENOENT);
    if (target.front() == '/') {
      current = target;
    } else {
      const std::size_t slash = current.rfind('/');
      current = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
    }
  }
}

// The process's file mode creation mask, read without changing it where the system tells.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// Flushes a folder's entries to the disk, so that a rename in it lasts. A folder that cannot be
// opened for reading, or a file system that cannot flush folders, is left as it is.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (::fsync(fd) != 0 && errno != EINVAL) {
    const int error = errno;
    ::close(fd);
    Fail(error);
  }
  ::close(fd);
}

constexpr std::size_t kWritebackStep = 8u << 20;

}  // namespace

struct FileReplacement::State {
  std::string target;     // the file replaced, links followed
  std::string folder;     // its folder, flushed after the rename
  std::string temporary;  // the temporary file's name; empty when writing into the target
  int fd = -1;
  bool committed = false;
  Writeback writeback = Writeback::Unasked;
  std::size_t written = 0;  // bytes written to the file
  std::size_t started = 0;  // bytes whose writing out was asked for
};

FileReplacement::FileReplacement(const std::string& path, Writeback writeback)
    : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.writeback = writeback;
  if (path.empty()) Fail(ENOENT);
  state.target = FollowLinks(path);

  mode_t mode = 0666 & ~CurrentUmask();
  struct stat existing;
  const bool exists = ::lstat(state.target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) Fail(errno);
  if (exists) {
    if (S_ISDIR(existing.st_mode)) Fail(EISDIR);
    // A file nobody may write is read-only, as the read-only attribute makes it on Windows,
    // even for a user whom the system would let write it anyway.
    if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) Fail(EACCES);
    if (::access(state.target.c_str(), W_OK) != 0) Fail(errno);
    if (!S_ISREG(existing.st_mode)) {
      // A device or a pipe: nothing to replace, the bytes go into it.
      state.fd = ::open(state.target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (state.fd < 0) Fail(errno);
      return;
    }
    mode = existing.st_mode & 0777;
  }

  const std::size_t slash = state.target.rfind('/');
  state.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : state.target.substr(0, slash);
  const std::string prefix = slash == std::string::npos ? std::string() : state.target.substr(0, slash + 1);
  // A hidden name in the same folder, so the rename stays on one file system; kept short of
  // the longest name a folder allows.
  std::string name = prefix + "." + state.target.substr(prefix.size(), 200) + ".XXXXXX";
  state.fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (state.fd < 0) Fail(errno);
  state.temporary = std::move(name);

  if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())) {
    // The old owner and group where the system allows it (root may give both, others a group
    // of theirs); where it refuses, the new file is simply ours, as a file a user creates.
    if (::fchown(state.fd, existing.st_uid, existing.st_gid) != 0) {
      [[maybe_unused]] const int ignored = ::fchown(state.fd, static_cast<uid_t>(-1), existing.st_gid);
    }
  }
  if (::fchmod(state.fd, mode) != 0) Fail(errno);
}

FileReplacement::~FileReplacement() {
  if (state_->fd >= 0) ::close(state_->fd);
  if (!state_->committed && !state_->temporary.empty()) ::unlink(state_->temporary.c_str());
}

void FileReplacement::Write(const char* bytes, std::size_t size) {
  State& state = *state_;
  while (size > 0) {
    const ssize_t written = ::write(state.fd, bytes, std::min<std::size_t>(size, 1u << 30));
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    if (written == 0) Fail(EIO);
    bytes += written;
    size -= static_cast<std::size_t>(written);
    state.written += static_cast<std::size_t>(written);
  }
#if defined(SYNC_FILE_RANGE_WRITE)
  if (state.writeback == Writeback::Early && state.written - state.started >= kWritebackStep) {
    // A hint: a failure to write out shows again in the flush of Commit.
    ::sync_file_range(state.fd, static_cast<off_t>(state.started), static_cast<off_t>(state.written - state.started),
                      SYNC_FILE_RANGE_WRITE);
    state.started = state.written;
  }
#endif
}

void FileReplacement::Commit() {
  State& state = *state_;
  const int fd = std::exchange(state.fd, -1);
  if (state.temporary.empty()) {
    // Written into a device or a pipe, which may not flush.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
      const int error = errno;
      ::close(fd);
      Fail(error);
    }
    if (::close(fd) != 0) Fail(errno);
    state.committed = true;
    return;
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    Fail(error);
  }
  if (::close(fd) != 0) Fail(errno);
  if (::rename(state.temporary.c_str(), state.target.c_str()) != 0) Fail(errno);
  state.committed = true;
  SyncFolder(state.folder);
}

}  // namespace platform
