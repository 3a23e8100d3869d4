// SPDX-License-Identifier: GPL-3.0-or-later
// Reading memo blocks from .DBT and .FPT files, every pointer and length checked against the file.
// A memo is read a piece at a time up to the end of its text, so that the length it declares
// costs nothing until its bytes are there.
#include "export/dbf/MemoFile.h"

#include "base/ByteOrder.h"
#include "base/CheckedCast.h"
#include "export/dbf/DbfError.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace educa::dbf {

namespace {

constexpr std::size_t kDBaseIIIBlock = 512;          // dBase III blocks, and the dBase IV default
constexpr std::size_t kDBaseIVBlockSizeOffset = 20;  // 16-bit LE block size in a dBase IV .DBT header
constexpr std::size_t kFoxProBlockSizeOffset = 6;    // 16-bit BE block size in an .FPT header
constexpr std::uint8_t kDBaseIVSignature[4] = {0xFF, 0xFF, 0x08, 0x00};
constexpr std::size_t kBlockHeader = 8;  // signature or type, then the length

}  // namespace

MemoFile::MemoFile(std::string path, platform::InputFile bytes, MemoFormat format, bool dBaseIV)
    : path_(std::move(path)), bytes_(std::move(bytes)), format_(format), dBaseIV_(dBaseIV) {}

MemoFile::MemoFile(std::string path, MemoFormat format, int error)
    : path_(std::move(path)), format_(format), error_(error) {}

std::span<const std::uint8_t> MemoFile::Read(std::uint64_t block, const MemoRequest& request) const {
  if (error_ != 0 || path_.empty()) {
    throw DbfError::MemoMissing(request.table, request.column, path_, error_ != 0 ? error_ : ENOENT);
  }
  if (bufferBlock_ == block) return memo_;
  bufferBlock_.reset();  // buffer_ changes below; a failed read leaves nothing to reuse
  memo_ = format_ == MemoFormat::FoxPro ? ReadFoxPro(block, request) : ReadDBase(block, request);
  bufferBlock_ = block;
  return memo_;
}

void MemoFile::FailPastEnd(std::uint64_t block, const MemoRequest& request) const {
  throw DbfError::MemoDamaged(path_, "el campo '" + std::string(request.column) + "' del registro " +
                                         std::to_string(request.record + 1) + " apunta al bloque " +
                                         std::to_string(block) + ", fuera del archivo, que tiene " +
                                         std::to_string(bytes_.Size()) + " bytes");
}

std::size_t MemoFile::ReadSomeInto(std::uint64_t offset, std::size_t at, std::size_t count) const {
  if (buffer_.size() < at + count) buffer_.resize(at + count);
  const platform::InputFile::Read read = bytes_.ReadAt(offset, std::span(buffer_).subspan(at, count));
  if (read.error != 0) throw DbfError::MemoReadFailed(path_, read.error);
  return read.bytes;
}

void MemoFile::ReadInto(std::uint64_t offset, std::size_t at, std::size_t count) const {
  // The file held these bytes when it was opened: fewer now mean it was cut meanwhile.
  if (ReadSomeInto(offset, at, count) < count) throw DbfError::MemoReadFailed(path_, 0);
}

unsigned MemoFile::HeaderWord(std::size_t offset, bool bigEndian) const {
  ReadInto(offset, 0, 2);
  return bigEndian ? educa::LoadBe16(buffer_.data()) : educa::LoadLe16(buffer_.data());
}

std::span<const std::uint8_t> MemoFile::ReadDBase(std::uint64_t block, const MemoRequest& request) const {
  const std::uint64_t size = bytes_.Size();  // bytes of the file when it was opened
  std::uint64_t blockSize = kDBaseIIIBlock;  // bytes per block
  if (dBaseIV_ && size >= kDBaseIVBlockSizeOffset + 2) {
    const unsigned stored = HeaderWord(kDBaseIVBlockSizeOffset, false);
    if (stored != 0) blockSize = stored;
  }
  if (block > size / blockSize) FailPastEnd(block, request);
  const std::uint64_t start = block * blockSize;  // byte where the memo begins; <= size, no overflow
  if (start >= size) FailPastEnd(block, request);
  const std::uint64_t rest = size - start;  // bytes from the memo's start to the end
  const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(rest, kBlockHeader));
  ReadInto(start, 0, first);
  if (first == kBlockHeader &&
      std::equal(std::begin(kDBaseIVSignature), std::end(kDBaseIVSignature), buffer_.begin())) {
    // dBase IV: the length counts the 8 bytes of the block header.
    const std::uint32_t length = educa::LoadLe32(buffer_.data() + 4);  // header and text
    if (length < kBlockHeader) {
      throw DbfError::MemoDamaged(path_,
                                  "el memo del bloque " + std::to_string(block) + " anuncia " + std::to_string(length) +
                                      " bytes, menos que los 8 de su propia cabecera",
                                  start);
    }
    if (length > rest) {
      throw DbfError::MemoDamaged(path_,
                                  "el memo del bloque " + std::to_string(block) + " anuncia " + std::to_string(length) +
                                      " bytes, pero el archivo sólo tiene " + std::to_string(rest) + " a partir de él",
                                  start);
    }
    return ReadText(start + kBlockHeader, length - kBlockHeader, std::nullopt, block, request).bytes;
  }
  // dBase III: the text runs to the first 0x1A (written twice, but one ends it).
  const MemoText text = ReadText(start, rest, std::uint8_t{0x1A}, block, request);
  if (!text.ended) {
    throw DbfError::MemoDamaged(
        path_, "el memo del bloque " + std::to_string(block) + " no termina antes del final del archivo", start);
  }
  return text.bytes;
}

std::span<const std::uint8_t> MemoFile::ReadFoxPro(std::uint64_t block, const MemoRequest& request) const {
  const std::uint64_t size = bytes_.Size();  // bytes of the file when it was opened
  if (size < kFoxProBlockSizeOffset + 2) {
    throw DbfError::MemoDamaged(path_,
                                "el archivo sólo tiene " + std::to_string(size) + " bytes y no le cabe la cabecera");
  }
  const unsigned blockSize = HeaderWord(kFoxProBlockSizeOffset, true);  // bytes
  if (blockSize == 0) {
    throw DbfError::MemoDamaged(path_, "la cabecera anuncia bloques de 0 bytes", kFoxProBlockSizeOffset);
  }
  if (block > size / blockSize) FailPastEnd(block, request);
  const std::uint64_t start = block * blockSize;  // byte where the block begins; <= size, no overflow
  if (start >= size || size - start < kBlockHeader) FailPastEnd(block, request);
  ReadInto(start, 0, kBlockHeader);
  const std::uint32_t length = educa::LoadBe32(buffer_.data() + 4);  // bytes after the block header
  if (length > size - start - kBlockHeader) {
    throw DbfError::MemoDamaged(path_,
                                "el memo del bloque " + std::to_string(block) + " anuncia " + std::to_string(length) +
                                    " bytes, pero el archivo sólo tiene " +
                                    std::to_string(size - start - kBlockHeader) + " a partir de él",
                                start);
  }
  return ReadText(start + kBlockHeader, length, std::nullopt, block, request).bytes;
}

MemoFile::MemoText MemoFile::ReadText(std::uint64_t offset, std::uint64_t most, std::optional<std::uint8_t> endMark,
                                      std::uint64_t block, const MemoRequest& request) const {
  constexpr std::size_t kPiece = 64 * 1024;
  const auto ends = [&](std::uint8_t byte) { return byte == 0 || byte == endMark; };
  std::size_t read = 0;  // bytes of the memo in buffer_, none of them its end
  while (read < most) {
    if (read >= kMaxMemoText) {
      throw DbfError::Unsupported(request.table, "el memo del campo '" + std::string(request.column) +
                                                     "' del registro " + std::to_string(request.record + 1) +
                                                     " (bloque " + std::to_string(block) + " de " + path_ +
                                                     ") pasa de " + std::to_string(kMaxMemoText) +
                                                     " bytes, más de lo que este programa lee de un memo");
    }
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(most - read, kPiece));
    const std::size_t got = ReadSomeInto(offset + read, read, piece);
    const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(read);
    const auto end = std::find_if(first, first + static_cast<std::ptrdiff_t>(got), ends);
    read += static_cast<std::size_t>(end - first);
    if (end != first + static_cast<std::ptrdiff_t>(got)) {
      return {std::span<const std::uint8_t>(buffer_).first(read), true};
    }
    // The file held these bytes when it was opened: fewer now mean it was cut meanwhile.
    if (got < piece) throw DbfError::MemoReadFailed(path_, 0);
  }
  return {std::span<const std::uint8_t>(buffer_).first(read), false};
}

}  // namespace educa::dbf
