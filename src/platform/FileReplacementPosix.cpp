// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a file as a whole on POSIX: a temporary file beside the target, fsync, rename. On
// Linux the temporary file has no name until Commit links it in, so that no end of the process
// leaves it; elsewhere, and on file systems that cannot make one, it is hidden and named, and a
// termination signal removes it before the process ends. Where the folder takes no new file
// and the caller allows it, the target is rewritten in place.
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
#include <random>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace educa::platform {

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

// The temporary files' names: "." + the target's name (its first 200 bytes, short of the
// longest name a folder allows) + "." + six letters or digits + this ending, which no other
// program's files carry, so that a leftover of ours is known by its name alone.
constexpr char kTemporaryEnding[] = ".educa-tmp";
constexpr std::size_t kUniqueLetters = 6;

// "." + the target's name + ".", the part of the temporary files' names before their letters.
std::string TemporaryStem(const std::string& targetName) { return "." + targetName.substr(0, 200) + "."; }

bool IsTemporaryName(std::string_view name, std::string_view stem) {
  const std::string_view ending(kTemporaryEnding);
  return name.size() == stem.size() + kUniqueLetters + ending.size() && name.starts_with(stem) &&
         name.ends_with(ending);
}

// Six letters or digits, new each time.
std::string UniqueLetters() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mutex mutex;
  static std::mt19937_64 generator{std::random_device{}()};
  const std::lock_guard lock(mutex);
  std::string letters(kUniqueLetters, 'x');
  for (char& letter : letters) letter = kLetters[generator() % (sizeof kLetters - 1)];
  return letters;
}

// A replacement holds its temporary file locked from its creation to its end, so that the
// file of a living one is never taken for a leftover.
bool Lock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

// Removes the temporary files of earlier replacements of the same target that nobody holds:
// left by a process killed (SIGKILL, a power cut) while its file had a name. A file that cannot
// be opened or locked here is left alone.
void RemoveLeftovers(const std::string& folder, const std::string& prefix, const std::string& stem) {
  DIR* entries = ::opendir(folder.c_str());
  if (entries == nullptr) return;
  while (const dirent* entry = ::readdir(entries)) {
    if (!IsTemporaryName(entry->d_name, stem)) continue;
    const std::string path = prefix + entry->d_name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && Lock(fd) && ::lstat(path.c_str(), &named) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(entries);
}

// An unnamed file in `folder` (Linux's O_TMPFILE), or -1 with errno set; ENOTSUP where the
// system or the file system cannot make one.
int OpenUnnamed(const std::string& folder) {
#ifdef O_TMPFILE
  // It gets its name through /proc at Commit: without /proc (a bare chroot), a named file.
  if (::access("/proc/self/fd", X_OK) != 0) {
    errno = ENOTSUP;
    return -1;
  }
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  // Kernels before 3.11 take O_TMPFILE for O_DIRECTORY (EISDIR); some file systems lack it.
  if (fd < 0 && (errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL)) errno = ENOTSUP;
  return fd;
#else
  (void)folder;
  errno = ENOTSUP;
  return -1;
#endif
}

// Gives the unnamed file open as `fd` the name `stem` + six letters + the ending beside the
// target; the name it got. Through /proc, as any user may; failing that, by the descriptor
// itself, which needs a privilege.
std::string LinkUnnamed(int fd, const std::string& stem) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0;; ++attempt) {
    const std::string name = stem + UniqueLetters() + kTemporaryEnding;
    int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
#ifdef AT_EMPTY_PATH
    if (linked != 0 && errno == ENOENT) linked = ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
#endif
    if (linked == 0) return name;
    if (errno != EEXIST || attempt == 100) Fail(errno);
  }
}

// A device or a pipe, opened to write into: there is nothing to replace. A pipe that nobody
// reads is an error at once (ENXIO), not a wait for a reader who may never come; and a reader
// who goes away fails the write (EPIPE) instead of ending the program by a signal.
int OpenStream(const std::string& target, bool pipe) {
  std::signal(SIGPIPE, SIG_IGN);
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (pipe ? O_NONBLOCK : 0));
  if (fd < 0) Fail(errno);
  // With its reader there, the pipe is written as any file: a write waits for room.
  if (pipe && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    Fail(error);
  }
  return fd;
}

// The file the new content is written to before it takes the target's place, locked.
struct TemporaryFile {
  int fd = -1;              // -1 with errno set when none could be made
  bool unnamed = false;     // it has no name until it is linked in
  std::string name;         // otherwise its name
  bool registered = false;  // the name is in the signal handler's table
};

// An unnamed file in `folder` where the file system makes them, else a named one after `stem`.
TemporaryFile OpenTemporary(const std::string& folder, const std::string& stem) {
  TemporaryFile file;
  InstallSignalHandlers();
  file.fd = OpenUnnamed(folder);
  if (file.fd >= 0) {
    file.unnamed = true;
    Lock(file.fd);
  } else if (errno == ENOTSUP) {
    // Signals held until the name is in the table: one that came between would leave the file.
    TerminationsHeld held;
    std::string name = stem + "XXXXXX" + kTemporaryEnding;
    file.fd = ::mkostemps(name.data(), static_cast<int>(sizeof kTemporaryEnding - 1), O_CLOEXEC);
    if (file.fd >= 0) {
      Lock(file.fd);
      file.name = std::move(name);
      file.registered = RegisterTemporaryFile(file.name.c_str());
    }
  }
  return file;
}

// The old file's owner, group, permissions and extended attributes on the new one.
void KeepOldFilesProperties(int fd, const std::string& target, const struct stat& existing, mode_t mode) {
  if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
    // The old owner and group where the system allows it (root may give both, others a group
    // of theirs); where it refuses, the new file is simply ours, as a file a user creates.
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
      [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    }
  }
  if (::fchmod(fd, mode) != 0) Fail(errno);
  CopyExtendedAttributes(target, fd);
}

}  // namespace

struct FileReplacement::State {
  std::string target;     // the file replaced, links followed
  std::string folder;     // its folder, flushed after the rename
  std::string stem;       // its folder's path and the temporary files' names up to their letters
  std::string temporary;  // the temporary file's name; empty when it has none or when writing into the target
  bool unnamed = false;   // the temporary file has no name until Commit
  int fd = -1;
  bool committed = false;
  bool registered = false;  // the temporary file is in the signal handler's table
  bool inPlace = false;     // the target is rewritten at Commit with `pending`
  std::string pending;      // the new content, when in place
  Writeback writeback = Writeback::Unasked;
  std::size_t written = 0;  // bytes written to the file
  std::size_t started = 0;  // bytes whose writing out was asked for
};

FileReplacement::FileReplacement(const std::string& path, Writeback writeback, InPlace inPlace)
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
      state.fd = OpenStream(state.target, S_ISFIFO(existing.st_mode));
      return;
    }
    // The permissions and the setgid bit (a shared folder's files keep their group by it).
    mode = existing.st_mode & (0777 | S_ISGID);
  }

  const std::size_t slash = state.target.rfind('/');
  state.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : state.target.substr(0, slash);
  const std::string prefix = slash == std::string::npos ? std::string() : state.target.substr(0, slash + 1);
  const std::string stem = TemporaryStem(state.target.substr(prefix.size()));
  state.stem = prefix + stem;
  RemoveLeftovers(state.folder, prefix, stem);

  TemporaryFile temporary = OpenTemporary(state.folder, state.stem);
  state.fd = temporary.fd;
  state.unnamed = temporary.unnamed;
  state.temporary = std::move(temporary.name);
  state.registered = temporary.registered;
  if (state.fd < 0) {
    const int error = errno;
    if (!exists || !NoNewFileHere(error)) Fail(error);
    if (inPlace == InPlace::Refused) throw NoNewFileError(error);
    // A file we may write in a folder that takes no new file: rewritten in place at Commit,
    // complete or as it was as far as the system lets.
    state.fd = ::open(state.target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (state.fd < 0) Fail(errno);
    state.inPlace = true;
    return;
  }
  if (exists) {
    KeepOldFilesProperties(state.fd, state.target, existing, mode);
  } else if (::fchmod(state.fd, mode) != 0) {
    Fail(errno);
  }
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
  if (state.temporary.empty() && !state.unnamed) {
    // Written into a device or a pipe, which may not flush.
    const int fd = std::exchange(state.fd, -1);
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
      const int error = errno;
      ::close(fd);
      Fail(error);
    }
    if (::close(fd) != 0) Fail(errno);
    state.committed = true;
    return;
  }
  if (::fsync(state.fd) != 0) Fail(errno);
  {
    // The name, then the rename: a termination signal waits until both are done. (Only a kill
    // can come between them, and the next replacement removes what it leaves.)
    TerminationsHeld held;
    if (state.unnamed) state.temporary = LinkUnnamed(state.fd, state.stem);
    if (::rename(state.temporary.c_str(), state.target.c_str()) != 0) Fail(errno);
    state.committed = true;
  }
  // Closed, and so unlocked, only once the file has its final name.
  const int fd = std::exchange(state.fd, -1);
  if (::close(fd) != 0) Fail(errno);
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

}  // namespace educa::platform
