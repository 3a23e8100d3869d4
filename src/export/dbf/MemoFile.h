// SPDX-License-Identifier: GPL-3.0-or-later
// The memo file beside a table (.DBT or .FPT): the text a record's memo pointer leads to.
#pragma once

#include "platform/MappedFile.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace dbf {

// The bytes of a table or memo file, read-only, as the platform layer maps them.
using MappedFile = platform::MappedFile;

enum class MemoFormat {
  DBase,   // .DBT: dBase III blocks of 512 ended by 0x1A, or dBase IV blocks FF FF 08 00 + length
  FoxPro,  // .FPT: big-endian block size in the header, each block a type and a length
};

// Where a memo read comes from, for the messages.
struct MemoRequest {
  const std::string& table;
  std::string_view column;
  std::size_t record;  // physical index, from 0
};

class MemoFile {
 public:
  MemoFile() = default;  // a table without memo columns
  // A memo file found and mapped. `dBaseIV` says whether a .DBT takes its block size from its
  // header (dBase IV and later) or always has blocks of 512 (dBase III).
  MemoFile(std::string path, MappedFile bytes, MemoFormat format, bool dBaseIV);
  // A memo file that is not there (ENOENT) or cannot be opened (`error`), reported on first read.
  MemoFile(std::string path, MemoFormat format, int error);

  const std::string& Path() const { return path_; }
  MemoFormat Format() const { return format_; }
  bool Present() const { return error_ == 0 && !path_.empty(); }

  // The bytes of the memo at `block`, without block header or terminator. Throws DbfError when
  // the file is missing, or the block or its length lies outside the file.
  std::span<const std::uint8_t> Read(std::uint64_t block, const MemoRequest& request) const;

 private:
  std::span<const std::uint8_t> ReadDBase(std::uint64_t block, const MemoRequest& request) const;
  std::span<const std::uint8_t> ReadFoxPro(std::uint64_t block, const MemoRequest& request) const;
  [[noreturn]] void FailPastEnd(std::uint64_t block, const MemoRequest& request) const;

  std::string path_;
  MappedFile bytes_;
  MemoFormat format_ = MemoFormat::DBase;
  bool dBaseIV_ = false;
  int error_ = 0;
};

}  // namespace dbf
