// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a file as a whole on POSIX: a hidden temporary file beside the target, fsync, rename.
// Where the folder takes no new file, the target is rewritten in place. A termination signal
// during a replacement removes its temporary file before the process ends.
#include "platform/FileReplacement.h"

#include "base/ErrorText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace {

[[noreturn]] void Fail(int error) { throw educa::SystemError(error); }

// The old file's extended attributes, its access control list among them, onto the new one, as
// far as the system lets this user set them: what it refuses (another namespace, a file
// system without them) is left behind, as a copy by `cp -a` or `sed -i` leaves it.
void CopyExtendedAttributes(const std::string& from, int to) {
  std::vector<char> names(1024);
  ssize_t length = 0;
  while ((length = ::listxattr(from.c_str(), names.data(), names.size())) < 0 && errno == ERANGE) {
    names.resize(names.size() * 4);
  }
  if (length <= 0) return;
  std::vector<char> value(1024);
  for (const char* name = names.data(); name < names.data() + length; name += std::strlen(name) + 1) {
    ssize_t size = 0;
    while ((size = ::getxattr(from.c_str(), name, value.data(), value.size())) < 0 && errno == ERANGE) {
      value.resize(value.size() * 4);
    }
    if (size >= 0) {
      [[maybe_unused]] const int ignored = ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0);
    }
  }
}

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

// The temporary files of the replacements under way, for the signal handler: a fixed table of
// names, each written whole before it is published, so that the handler reads no half-made one.
constexpr int kTerminations[] = {SIGINT, SIGTERM, SIGHUP};
std::atomic<const char*> temporaryFiles[16];

// Ctrl+C, the end of the session or a kill during a save: the temporary files go, then the
// signal ends the process as it would have without us.
extern "C" void RemoveTemporaryFilesAndEnd(int signal) {
  for (auto& slot : temporaryFiles) {
    if (const char* name = slot.load()) ::unlink(name);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// A write past the file size limit (RLIMIT_FSIZE) then fails with EFBIG, and the replacement
// ends the way any failure to write does, instead of the signal ending the process. Caught
// rather than ignored, so that the programs this one starts get the default action back.
extern "C" void IgnoreFileSizeSignal(int) {}

// Installed the first time a replacement starts, for every program that replaces files (the
// window and educa-export alike). A signal the program already handles or ignores (nohup) is
// left to the program.
void InstallSignalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    for (const int signal : kTerminations) sigaddset(&action.sa_mask, signal);
    for (const int signal : kTerminations) {
      struct sigaction previous {};
      if (::sigaction(signal, nullptr, &previous) != 0 || (previous.sa_flags & SA_SIGINFO) != 0 ||
          previous.sa_handler != SIG_DFL) {
        continue;
      }
      action.sa_handler = RemoveTemporaryFilesAndEnd;
      ::sigaction(signal, &action, nullptr);
    }
    struct sigaction previous {};
    if (::sigaction(SIGXFSZ, nullptr, &previous) == 0 && (previous.sa_flags & SA_SIGINFO) == 0 &&
        previous.sa_handler == SIG_DFL) {
      action.sa_handler = IgnoreFileSizeSignal;
      action.sa_flags = SA_RESTART;
      ::sigaction(SIGXFSZ, &action, nullptr);
    }
  });
}

// Puts a temporary file's name where the signal handler finds it; false when the table is full
// (the file then is removed only by the destructor).
bool RegisterTemporaryFile(const char* name) {
  for (auto& slot : temporaryFiles) {
    const char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, name)) return true;
  }
  return false;
}

void UnregisterTemporaryFile(const char* name) {
  for (auto& slot : temporaryFiles) {
    const char* mine = name;
    if (slot.compare_exchange_strong(mine, nullptr)) return;
  }
}

// Holds the termination signals back while a file is rewritten in place: the rewrite ends
// complete (or restored) and the signal acts afterwards.
class TerminationsHeld {
 public:
  TerminationsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kTerminations) sigaddset(&set, signal);
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  TerminationsHeld(const TerminationsHeld&) = delete;
  TerminationsHeld& operator=(const TerminationsHeld&) = delete;
  ~TerminationsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

// Causes of a failed creation that mean "no new file here" (a folder the user may not write,
// a read-only mount that still lets the file be written, a full disk or quota), for which an
// existing file that may be written is rewritten in place.
bool NoNewFileHere(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT;
}

// Writes all of `bytes` at `offset`; false with errno set on failure.
bool WriteAt(int fd, const char* bytes, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t written = ::pwrite(fd, bytes, std::min<std::size_t>(size, 1u << 30), offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
    offset += written;
  }
  return true;
}

// The whole content of an open regular file.
std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[65536];
  for (off_t offset = 0;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(errno);
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
}

}  // namespace

struct FileReplacement::State {
  std::string target;     // the file replaced, links followed
  std::string folder;     // its folder, flushed after the rename
  std::string temporary;  // the temporary file's name; empty when writing into the target
  int fd = -1;
  bool committed = false;
  bool registered = false;  // the temporary file is in the signal handler's table
  bool inPlace = false;     // the target is rewritten at Commit with `pending`
  std::string pending;      // the new content, when in place
  Writeback writeback = Writeback::Unasked;
  std::size_t written = 0;  // bytes written to the file
  std::size_t started = 0;  // bytes whose writing out was asked for
};

FileReplacement::FileReplacement(const std::string& path, Writeback writeback) : state_(std::make_unique<State>()) {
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
      // A device or a pipe: nothing to replace, the bytes go into it. A pipe that nobody reads
      // is an error at once (ENXIO), not a wait for a reader who may never come; and a reader
      // who goes away fails the write (EPIPE) instead of ending the program by a signal.
      std::signal(SIGPIPE, SIG_IGN);
      const bool pipe = S_ISFIFO(existing.st_mode);
      state.fd = ::open(state.target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (pipe ? O_NONBLOCK : 0));
      if (state.fd < 0) Fail(errno);
      // With its reader there, the pipe is written as any file: a write waits for room.
      if (pipe && ::fcntl(state.fd, F_SETFL, ::fcntl(state.fd, F_GETFL) & ~O_NONBLOCK) != 0) Fail(errno);
      return;
    }
    // The permissions and the setgid bit (a shared folder's files keep their group by it).
    mode = existing.st_mode & (0777 | S_ISGID);
  }

  const std::size_t slash = state.target.rfind('/');
  state.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : state.target.substr(0, slash);
  const std::string prefix = slash == std::string::npos ? std::string() : state.target.substr(0, slash + 1);
  // A hidden name in the same folder, so the rename stays on one file system; kept short of
  // the longest name a folder allows.
  std::string name = prefix + "." + state.target.substr(prefix.size(), 200) + ".XXXXXX";
  InstallSignalHandlers();
  // Signals held until the name is in the table: one that came between would leave the file.
  {
    TerminationsHeld held;
    state.fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (state.fd >= 0) {
      state.temporary = std::move(name);
      state.registered = RegisterTemporaryFile(state.temporary.c_str());
    }
  }
  if (state.fd < 0) {
    const int error = errno;
    if (!exists || !NoNewFileHere(error)) Fail(error);
    // A file we may write in a folder that takes no new file: rewritten in place at Commit,
    // complete or as it was as far as the system lets.
    state.fd = ::open(state.target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (state.fd < 0) Fail(errno);
    state.inPlace = true;
    return;
  }

  if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())) {
    // The old owner and group where the system allows it (root may give both, others a group
    // of theirs); where it refuses, the new file is simply ours, as a file a user creates.
    if (::fchown(state.fd, existing.st_uid, existing.st_gid) != 0) {
      [[maybe_unused]] const int ignored = ::fchown(state.fd, static_cast<uid_t>(-1), existing.st_gid);
    }
  }
  if (::fchmod(state.fd, mode) != 0) Fail(errno);
  if (exists) CopyExtendedAttributes(state.target, state.fd);
}

FileReplacement::~FileReplacement() {
  if (state_->fd >= 0) ::close(state_->fd);
  if (!state_->committed && !state_->temporary.empty()) ::unlink(state_->temporary.c_str());
  if (state_->registered) UnregisterTemporaryFile(state_->temporary.c_str());
}

void FileReplacement::Write(const char* bytes, std::size_t size) {
  State& state = *state_;
  if (state.inPlace) {
    state.pending.append(bytes, size);
    return;
  }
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
  if (state.inPlace) {
    CommitInPlace();
    return;
  }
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

// The new content over the old from the start, the rest cut off, then flushed. A failure puts
// the old content back (a longer new content may find the disk full or the size limit) before
// it is reported.
void FileReplacement::CommitInPlace() {
  State& state = *state_;
  const std::string old = ReadAll(state.fd);
  const std::string& next = state.pending;
  int error = 0;
  {
    TerminationsHeld held;
    if (!WriteAt(state.fd, next.data(), next.size(), 0) ||
        (next.size() < old.size() && ::ftruncate(state.fd, static_cast<off_t>(next.size())) != 0) ||
        ::fsync(state.fd) != 0) {
      error = errno;
      if (WriteAt(state.fd, old.data(), old.size(), 0)) {
        [[maybe_unused]] const int truncated = ::ftruncate(state.fd, static_cast<off_t>(old.size()));
        ::fsync(state.fd);
      }
    }
  }
  const int fd = std::exchange(state.fd, -1);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) Fail(error);
  state.committed = true;
}

}  // namespace platform
