// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of a file, mapped read-only into memory, or a copy of bytes handed over by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

class MappedFile {
 public:
  // What became of an attempt to map a file: `error` is an errno value (EISDIR for a folder),
  // or 0 when the file was mapped; `notRegularFile` marks a device, FIFO or socket. The
  // Windows edition reports its system errors as the errno values of the same causes.
  struct Result;

  MappedFile() = default;
  // Opens `path` read-only, shared, and maps all of it. A file of 0 bytes is not mapped; a file
  // on a file system that cannot map it is read into memory instead.
  static Result Map(const std::string& path);
  static MappedFile Copy(std::span<const std::uint8_t> bytes);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }

  // Gives back the memory of the pages wholly before `offset`: a reader that has gone past
  // them need not keep them resident. They read the same if they are touched again.
  void ForgetBefore(std::size_t offset) const;

 private:
  void Release() noexcept;

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  void* mapping_ = nullptr;         // the mapped view, when the bytes are a file's
  std::vector<std::uint8_t> copy_;  // the bytes, when they were handed over
};

struct MappedFile::Result {
  MappedFile file;
  int error = 0;
  bool notRegularFile = false;
};

}  // namespace platform
