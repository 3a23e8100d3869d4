// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a file by position on POSIX: opened O_RDONLY, read with pread.
#include "platform/InputFile.h"

#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace educa::platform {

InputFile::Result InputFile::Open(const std::string& path) {
  Result result;
  // O_NONBLOCK: a FIFO put where a table should be must not hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  result.file.handle_ = fd;  // closed with the file from here on
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    result.error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    result.error = EISDIR;
  } else if (!S_ISREG(status.st_mode)) {
    result.error = ENODEV;
    result.notRegularFile = true;
  } else {
    result.file.size_ = static_cast<std::uint64_t>(status.st_size);
    return result;
  }
  result.file = InputFile();
  return result;
}

bool IsExistingFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

void InputFile::Close() noexcept {
  if (handle_ != -1) ::close(static_cast<int>(handle_));
  handle_ = -1;
  size_ = 0;
  copy_.clear();
}

InputFile::Read InputFile::ReadFromSystem(std::uint64_t offset, std::span<std::uint8_t> into) const {
  Read read;
  while (read.bytes < into.size()) {
    const std::uint64_t at = offset + read.bytes;                                   // where the next byte comes from
    if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) break;  // past any end
    const ssize_t got =
        ::pread(static_cast<int>(handle_), into.data() + read.bytes, into.size() - read.bytes, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      read.error = errno;
      break;
    }
    if (got == 0) break;  // the end of the file
    read.bytes += static_cast<std::size_t>(got);
  }
  return read;
}

}  // namespace educa::platform
