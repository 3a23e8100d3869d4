// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a file by position: what does not depend on the system.
#include "platform/InputFile.h"

#include <algorithm>
#include <utility>

namespace educa::platform {

InputFile InputFile::Copy(std::span<const std::uint8_t> bytes) {
  InputFile file;
  file.copy_.assign(bytes.begin(), bytes.end());
  file.size_ = file.copy_.size();
  return file;
}

// Delegates to move assignment; this object's members start at their defaults (handle_ -1), so the
// Close there releases nothing.
InputFile::InputFile(InputFile&& other) noexcept { *this = std::move(other); }

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    // The moved-from file is left with no handle and size 0, so its destructor closes nothing that
    // this one now owns.
    size_ = std::exchange(other.size_, 0);
    handle_ = std::exchange(other.handle_, -1);
    copy_ = std::exchange(other.copy_, {});
  }
  return *this;
}

InputFile::~InputFile() { Close(); }

InputFile::Read InputFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const {
  if (handle_ != -1) return ReadFromSystem(offset, into);
  // An offset at or past the end gives zero bytes and no error. Example: a 10-byte copy read at
  // offset 8 into 5 bytes gives count 2.
  if (offset >= copy_.size()) return {};
  const auto start = static_cast<std::size_t>(offset);  // below the size of a vector
  const std::size_t count = std::min(into.size(), copy_.size() - start);
  std::copy_n(copy_.begin() + static_cast<std::ptrdiff_t>(start), count, into.begin());
  return {count, 0};
}

}  // namespace educa::platform
