// SPDX-License-Identifier: GPL-3.0-or-later
// A file opened for reading, shared with the programs that write it, and read by position with
// plain reads into the caller's buffer. Nothing of it is mapped into memory: when another
// program shortens or rewrites the file meanwhile, a read comes back short or with other
// bytes, never as a signal that ends the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace educa::platform {

class InputFile {
 public:
  // What became of an attempt to open a file: `error` is an errno value (EISDIR for a folder),
  // or 0 when the file is open; `notRegularFile` marks a device, FIFO or socket. The Windows
  // edition reports its system errors as the errno values of the same causes.
  struct Result;

  InputFile() = default;
  // Opens `path` read-only, shared with readers and writers, without blocking on a FIFO.
  static Result Open(const std::string& path);
  // Bytes held in memory (copied), read the same way: for tables handed over by the caller.
  static InputFile Copy(std::span<const std::uint8_t> bytes);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // The file's size when it was opened.
  std::uint64_t Size() const { return size_; }

  // What a read gave: `bytes` read into the buffer from its start, fewer than asked where the
  // file ends (the file may have been shortened since it was opened); `error` an errno value
  // when the system failed the read, after `bytes`.
  struct Read {
    std::size_t bytes = 0;
    int error = 0;
  };
  // Reads up to into.size() bytes from byte `offset` of the file.
  Read ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const;

 private:
  void Close() noexcept;
  Read ReadFromSystem(std::uint64_t offset, std::span<std::uint8_t> into) const;

  std::uint64_t size_ = 0;
  std::intptr_t handle_ = -1;       // the descriptor, or the HANDLE on Windows; -1 for none
  std::vector<std::uint8_t> copy_;  // the bytes, when they were handed over
};

// Whether `path` names a file (not a folder or a device) that exists, links followed.
bool IsExistingFile(const std::string& path);

struct InputFile::Result {
  InputFile file;
  int error = 0;
  bool notRegularFile = false;
};

}  // namespace educa::platform
