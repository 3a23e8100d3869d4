// SPDX-License-Identifier: GPL-3.0-or-later
// The memo file beside a table (.DBT or .FPT): the text a record's memo pointer leads to.
#pragma once

#include "platform/InputFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace educa::dbf {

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
  // A memo file found and opened. `dBaseIV` says whether a .DBT takes its block size from its
  // header (dBase IV and later) or always has blocks of 512 (dBase III).
  MemoFile(std::string path, platform::InputFile bytes, MemoFormat format, bool dBaseIV);
  // A memo file that is not there (ENOENT) or cannot be opened (`error`), reported on first read.
  MemoFile(std::string path, MemoFormat format, int error);

  const std::string& Path() const { return path_; }
  MemoFormat Format() const { return format_; }
  bool Present() const { return error_ == 0 && !path_.empty(); }

  // The most bytes of text read from one memo: a timetable's texts are a few hundred bytes, and
  // a larger memo would only make the document as large, through memory that grows with it.
  static constexpr std::size_t kMaxMemoText = 16u << 20;

  // The text of the memo at `block`, without block header or terminator, valid until the next
  // Read. The text ends at its first NUL byte; nothing after that is read. Throws DbfError when
  // the file is missing, the block or its length lies outside the file, the file cannot be read
  // (or was cut short since it was opened), or the text runs past kMaxMemoText.
  std::span<const std::uint8_t> Read(std::uint64_t block, const MemoRequest& request) const;

 private:
  std::span<const std::uint8_t> ReadDBase(std::uint64_t block, const MemoRequest& request) const;
  std::span<const std::uint8_t> ReadFoxPro(std::uint64_t block, const MemoRequest& request) const;
  // The text from byte `offset`: at most `most` bytes, read a piece at a time up to the first
  // NUL or `endMark`, which `ended` tells was met.
  struct MemoText {
    std::span<const std::uint8_t> bytes;
    bool ended;
  };
  MemoText ReadText(std::uint64_t offset, std::uint64_t most, std::optional<std::uint8_t> endMark, std::uint64_t block,
                    const MemoRequest& request) const;
  [[noreturn]] void FailPastEnd(std::uint64_t block, const MemoRequest& request) const;
  // Reads up to `count` bytes at `offset` into buffer_ from its byte `at`: the count read, fewer
  // where the file ends; DbfError when the system fails the read.
  std::size_t ReadSomeInto(std::uint64_t offset, std::size_t at, std::size_t count) const;
  // The same for bytes the file must hold: DbfError when fewer come.
  void ReadInto(std::uint64_t offset, std::size_t at, std::size_t count) const;
  // The 16 bits at `offset` of the file's header, least significant byte first or last.
  unsigned HeaderWord(std::size_t offset, bool bigEndian) const;

  std::string path_;
  platform::InputFile bytes_;
  MemoFormat format_ = MemoFormat::DBase;
  bool dBaseIV_ = false;
  int error_ = 0;
  // The last memo read: records often share one, and a large one is then read once.
  mutable std::vector<std::uint8_t> buffer_;
  mutable std::optional<std::uint64_t> bufferBlock_;  // the block buffer_ holds, if any
  mutable std::span<const std::uint8_t> memo_;        // that memo's bytes in buffer_
};

}  // namespace educa::dbf
