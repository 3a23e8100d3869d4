// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of a file, mapped or copied: what does not depend on the system.
#include "platform/MappedFile.h"

#include <utility>

namespace platform {

MappedFile MappedFile::Copy(std::span<const std::uint8_t> bytes) {
  MappedFile file;
  file.copy_.assign(bytes.begin(), bytes.end());
  file.data_ = file.copy_.data();
  file.size_ = file.copy_.size();
  return file;
}

MappedFile::MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Release();
    // A moved vector keeps its buffer, so data_ stays valid for copied bytes too.
    copy_ = std::move(other.copy_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapping_ = std::exchange(other.mapping_, nullptr);
    other.copy_.clear();
  }
  return *this;
}

MappedFile::~MappedFile() { Release(); }

}  // namespace platform
