// SPDX-License-Identifier: GPL-3.0-or-later
// Read-only memory mapping of a file on POSIX: opened O_RDONLY, never written, unmapped on
// destruction.
#include "platform/MappedFile.h"

#include "base/CheckedCast.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Closes a descriptor when it leaves scope; the mapping outlives it.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

MappedFile::Result MappedFile::Map(const std::string& path) {
  Result result;
  // O_NONBLOCK: a FIFO put where a table should be must not hang the open.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.Get() < 0) {
    result.error = errno;
    return result;
  }
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0) {
    result.error = errno;
    return result;
  }
  if (S_ISDIR(status.st_mode)) {
    result.error = EISDIR;
    return result;
  }
  if (!S_ISREG(status.st_mode)) {
    result.error = ENODEV;
    result.notRegularFile = true;
    return result;
  }
  if (status.st_size == 0) return result;  // nothing to map
  std::size_t size = 0;                    // bytes of the file
  try {
    size = educa::checked_cast<std::size_t>(status.st_size);
  } catch (const std::range_error&) {
    result.error = EFBIG;
    return result;
  }
  void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.Get(), 0);
  if (mapping == MAP_FAILED && errno == ENODEV) {
    // A file system that cannot map files: read the file instead.
    result.file.copy_.resize(size);
    std::size_t done = 0;  // bytes read so far
    while (done < size) {
      const ssize_t got =
          ::pread(fd.Get(), result.file.copy_.data() + done, size - done, educa::checked_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        result.error = got < 0 ? errno : EIO;
        result.file = MappedFile();
        return result;
      }
      done += static_cast<std::size_t>(got);
    }
    result.file.data_ = result.file.copy_.data();
    result.file.size_ = size;
    return result;
  }
  if (mapping == MAP_FAILED) {
    result.error = errno;
    return result;
  }
  result.file.mapping_ = mapping;
  result.file.data_ = static_cast<const std::uint8_t*>(mapping);
  result.file.size_ = size;
  return result;
}


void MappedFile::Release() noexcept {
  if (mapping_ != nullptr) ::munmap(mapping_, size_);
  mapping_ = nullptr;
  data_ = nullptr;
  size_ = 0;
  copy_.clear();
}

void MappedFile::ForgetBefore(std::size_t offset) const {
  if (mapping_ == nullptr) return;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t length = std::min(offset, size_) / page * page;  // whole pages only
  if (length > 0) ::madvise(mapping_, length, MADV_DONTNEED);
}

}  // namespace platform
