// SPDX-License-Identifier: GPL-3.0-or-later
// Reading memo blocks from .DBT and .FPT files, every pointer and length checked against the file.
#include "export/dbf/MemoFile.h"

#include "base/CheckedCast.h"
#include "export/dbf/DbfError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace dbf {

namespace {

constexpr std::size_t kDBaseIIIBlock = 512;          // dBase III blocks, and the dBase IV default
constexpr std::size_t kDBaseIVBlockSizeOffset = 20;  // 16-bit LE block size in a dBase IV .DBT header
constexpr std::size_t kFoxProBlockSizeOffset = 6;    // 16-bit BE block size in an .FPT header
constexpr std::uint8_t kDBaseIVSignature[4] = {0xFF, 0xFF, 0x08, 0x00};
constexpr std::size_t kBlockHeader = 8;  // signature or type, then the length

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint32_t Be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

}  // namespace

MemoFile::MemoFile(std::string path, MappedFile bytes, MemoFormat format, bool dBaseIV)
    : path_(std::move(path)), bytes_(std::move(bytes)), format_(format), dBaseIV_(dBaseIV) {}

MemoFile::MemoFile(std::string path, MemoFormat format, int error)
    : path_(std::move(path)), format_(format), error_(error) {}

std::span<const std::uint8_t> MemoFile::Read(std::uint64_t block, const MemoRequest& request) const {
  if (error_ != 0 || path_.empty()) {
    throw DbfError::MemoMissing(request.table, request.column, path_, error_ != 0 ? error_ : ENOENT);
  }
  return format_ == MemoFormat::FoxPro ? ReadFoxPro(block, request) : ReadDBase(block, request);
}

void MemoFile::FailPastEnd(std::uint64_t block, const MemoRequest& request) const {
  throw DbfError::MemoDamaged(path_, "el campo '" + std::string(request.column) + "' del registro " +
                                         std::to_string(request.record + 1) + " apunta al bloque " +
                                         std::to_string(block) + ", fuera del archivo, que tiene " +
                                         std::to_string(bytes_.Bytes().size()) + " bytes");
}

std::span<const std::uint8_t> MemoFile::ReadDBase(std::uint64_t block, const MemoRequest& request) const {
  const std::span<const std::uint8_t> file = bytes_.Bytes();
  std::uint64_t blockSize = kDBaseIIIBlock;  // bytes per block
  if (dBaseIV_ && file.size() >= kDBaseIVBlockSizeOffset + 2) {
    const unsigned stored = file[kDBaseIVBlockSizeOffset] | file[kDBaseIVBlockSizeOffset + 1] << 8;
    if (stored != 0) blockSize = stored;
  }
  if (block > file.size() / blockSize) FailPastEnd(block, request);
  const std::uint64_t start = block * blockSize;  // byte where the memo begins; <= size, no overflow
  if (start >= file.size()) FailPastEnd(block, request);
  const std::span<const std::uint8_t> rest = file.subspan(educa::checked_cast<std::size_t>(start));  // to the end
  if (rest.size() >= kBlockHeader &&
      std::equal(std::begin(kDBaseIVSignature), std::end(kDBaseIVSignature), rest.begin())) {
    // dBase IV: the length counts the 8 bytes of the block header.
    const std::uint32_t length = Le32(rest.data() + 4);  // header and text
    if (length < kBlockHeader) {
      throw DbfError::MemoDamaged(path_,
                                  "el memo del bloque " + std::to_string(block) + " anuncia " + std::to_string(length) +
                                      " bytes, menos que los 8 de su propia cabecera",
                                  start);
    }
    if (length > rest.size()) {
      throw DbfError::MemoDamaged(path_,
                                  "el memo del bloque " + std::to_string(block) + " anuncia " + std::to_string(length) +
                                      " bytes, pero el archivo sólo tiene " + std::to_string(rest.size()) +
                                      " a partir de él",
                                  start);
    }
    return rest.subspan(kBlockHeader, length - kBlockHeader);
  }
  // dBase III: the text runs to the first 0x1A (written twice, but one ends it).
  const void* end = std::memchr(rest.data(), 0x1A, rest.size());
  if (end == nullptr) {
    throw DbfError::MemoDamaged(
        path_, "el memo del bloque " + std::to_string(block) + " no termina antes del final del archivo", start);
  }
  return rest.first(static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - rest.data()));
}

std::span<const std::uint8_t> MemoFile::ReadFoxPro(std::uint64_t block, const MemoRequest& request) const {
  const std::span<const std::uint8_t> file = bytes_.Bytes();
  if (file.size() < kFoxProBlockSizeOffset + 2) {
    throw DbfError::MemoDamaged(
        path_, "el archivo sólo tiene " + std::to_string(file.size()) + " bytes y no le cabe la cabecera");
  }
  const unsigned blockSize = file[kFoxProBlockSizeOffset] << 8 | file[kFoxProBlockSizeOffset + 1];  // bytes
  if (blockSize == 0) {
    throw DbfError::MemoDamaged(path_, "la cabecera anuncia bloques de 0 bytes", kFoxProBlockSizeOffset);
  }
  if (block > file.size() / blockSize) FailPastEnd(block, request);
  const std::uint64_t start = block * blockSize;  // byte where the block begins; <= size, no overflow
  if (start >= file.size() || file.size() - start < kBlockHeader) FailPastEnd(block, request);
  const std::span<const std::uint8_t> rest = file.subspan(educa::checked_cast<std::size_t>(start));  // to the end
  const std::uint32_t length = Be32(rest.data() + 4);  // bytes after the block header
  if (length > rest.size() - kBlockHeader) {
    throw DbfError::MemoDamaged(path_,
                                "el memo del bloque " + std::to_string(block) + " anuncia " + std::to_string(length) +
                                    " bytes, pero el archivo sólo tiene " + std::to_string(rest.size() - kBlockHeader) +
                                    " a partir de él",
                                start);
  }
  return rest.subspan(kBlockHeader, length);
}

}  // namespace dbf
