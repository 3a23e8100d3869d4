// SPDX-License-Identifier: GPL-3.0-or-later
#include "hhctrl/ChmArchive.h"

#include "hhctrl/ChmObjects.h"

#include "base/Ascii.h"
#include "base/ByteOrder.h"

#include <chm_lib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace educa::hhctrl {

namespace {

// A directory number read as chmlib reads it (7 bits a byte, no limit on the bytes), which
// must end inside the chunk: chmlib itself reads on past it.
bool ReadChunkNumber(Bytes chunk, std::size_t& at, std::uint64_t& value) {
  value = 0;
  while (at < chunk.size()) {
    const std::uint8_t byte = chunk[at++];
    value = value << 7 | (byte & 0x7F);
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

// The directory's chunks, after its header.
struct DirectoryChunks {
  static constexpr std::size_t kItspLength = 0x54;

  Bytes directory;
  std::size_t length = 0;  // of each chunk
  std::size_t count = 0;

  Bytes At(std::size_t n) const { return directory.subspan(kItspLength + n * length, length); }
  bool Has(std::int64_t n) const { return n >= 0 && static_cast<std::uint64_t>(n) < count; }
};

std::int32_t Signed32(Bytes bytes, std::size_t at) {
  return static_cast<std::int32_t>(educa::LoadLe32(bytes.data() + at));
}

// Whether a listing (PMGL) or index (PMGI) chunk's entries end inside it, and those of an
// index name chunks of the directory, which go to `children`. Other chunks pass: chmlib gives
// up on them.
bool ChunkEntriesFit(const DirectoryChunks& chunks, Bytes chunk, std::vector<std::size_t>& children) {
  const bool listing = std::memcmp(chunk.data(), "PMGL", 4) == 0;
  const bool index = std::memcmp(chunk.data(), "PMGI", 4) == 0;
  if (!listing && !index) return true;
  const std::size_t headerLength = listing ? 0x14 : 0x08;
  const std::size_t freeSpace = educa::LoadLe32(chunk.data() + 4);
  if (chunks.length < headerLength || freeSpace > chunks.length - headerLength) return false;
  const std::size_t end = chunks.length - freeSpace;
  std::size_t at = headerLength;
  while (at < end) {
    std::uint64_t nameLength = 0;
    if (!ReadChunkNumber(chunk, at, nameLength)) return false;
    if (nameLength > CHM_MAX_PATHLEN) break;  // chmlib stops reading the chunk here
    if (nameLength > chunks.length - at) return false;
    at += static_cast<std::size_t>(nameLength);
    std::uint64_t value = 0;
    if (index) {
      if (!ReadChunkNumber(chunk, at, value)) return false;
      const auto child = static_cast<std::int32_t>(value);  // chmlib's own narrowing
      if (child == -1) continue;
      if (!chunks.Has(child)) return false;
      children.push_back(static_cast<std::size_t>(child));
    } else {
      for (int field = 0; field < 3; ++field) {
        if (!ReadChunkNumber(chunk, at, value)) return false;
      }
    }
  }
  if (!listing) return true;
  const std::int32_t next = Signed32(chunk, 0x10);
  return next == -1 || chunks.Has(next);
}

// Whether the index below its root has no cycle (depth-first, with the chunks on the path
// marked): chmlib would follow one for ever.
bool IndexHasNoCycle(const std::vector<std::vector<std::size_t>>& children, std::size_t root) {
  enum class Mark : std::uint8_t { None, OnPath, Done };
  std::vector<Mark> marks(children.size(), Mark::None);
  std::vector<std::pair<std::size_t, std::size_t>> path{{root, 0}};
  marks[root] = Mark::OnPath;
  while (!path.empty()) {
    auto& [chunk, next] = path.back();
    if (next == children[chunk].size()) {
      marks[chunk] = Mark::Done;
      path.pop_back();
      continue;
    }
    const std::size_t child = children[chunk][next++];
    if (marks[child] == Mark::OnPath) return false;
    if (marks[child] == Mark::None) {
      marks[child] = Mark::OnPath;
      path.emplace_back(child, 0);
    }
  }
  return true;
}

// Whether the listing chunks, from the first, each naming the next, end: no chunk twice.
bool ListingChainEnds(const DirectoryChunks& chunks, std::int32_t head) {
  std::vector<bool> seen(chunks.count, false);
  for (std::int32_t n = head; n != -1;) {
    if (!chunks.Has(n) || seen[static_cast<std::size_t>(n)]) return false;
    seen[static_cast<std::size_t>(n)] = true;
    const Bytes chunk = chunks.At(static_cast<std::size_t>(n));
    if (std::memcmp(chunk.data(), "PMGL", 4) != 0) return false;
    n = Signed32(chunk, 0x10);
  }
  return true;
}

// The directory as chmlib walks it when it looks a name up, checked whole: every listing
// (PMGL) and index (PMGI) chunk's entries end inside the chunk, every index entry names a
// chunk of the directory, the index has no cycle (chmlib would follow it for ever), and the
// chain of listing chunks ends.
bool DirectoryIsValid(Bytes directory) {
  DirectoryChunks chunks{directory, educa::LoadLe32(directory.data() + 0x10)};
  chunks.count = (directory.size() - DirectoryChunks::kItspLength) / chunks.length;
  if (chunks.count == 0 || chunks.count > 0x7FFFFFFF) return false;
  const std::int32_t head = Signed32(directory, 0x20);
  const std::int32_t root = Signed32(directory, 0x1C) <= -1 ? head : Signed32(directory, 0x1C);
  if (!chunks.Has(root) || !chunks.Has(head)) return false;
  std::vector<std::vector<std::size_t>> children(chunks.count);
  for (std::size_t n = 0; n < chunks.count; ++n) {
    if (!ChunkEntriesFit(chunks, chunks.At(n), children[n])) return false;
  }
  return IndexHasNoCycle(children, static_cast<std::size_t>(root)) && ListingChainEnds(chunks, head);
}

// What chmlib's decompression takes from the reset table without checking: each compressed
// block's bytes (between two table entries, and for the last one up to the compressed length)
// go into a buffer of the block length plus 6144, the blocks are LZX frames of 32 KiB, and
// every compressed object lies within the blocks the table counts.
bool ResetTableFits(Bytes table, std::uint64_t contentLength, const std::vector<DirectoryEntry>& entries) {
  constexpr std::uint64_t kFrame = 0x8000;
  constexpr std::uint64_t kSlack = 6144;
  const std::uint64_t blockCount = educa::LoadLe32(table.data() + 4);
  const std::size_t tableOffset = educa::LoadLe32(table.data() + 12);
  const std::uint64_t compressedLength = educa::LoadLe64(table.data() + 0x18);
  if (educa::LoadLe64(table.data() + 0x20) != kFrame || blockCount == 0 || compressedLength > contentLength)
    return false;
  std::uint64_t previous = 0;
  for (std::uint64_t block = 0; block < blockCount; ++block) {
    const std::uint64_t start = educa::LoadLe64(table.data() + tableOffset + static_cast<std::size_t>(block) * 8);
    if (start < previous || start - previous > kFrame + kSlack) return false;
    previous = start;
  }
  if (compressedLength < previous || compressedLength - previous > kFrame + kSlack) return false;
  const std::uint64_t uncompressed = blockCount * kFrame;
  for (const DirectoryEntry& entry : entries) {
    if (entry.space == 1 && (entry.start > uncompressed || entry.length > uncompressed - entry.start)) return false;
  }
  return true;
}

std::optional<std::string> ReadAt(std::ifstream& in, std::uint64_t offset, std::uint64_t length) {
  if (length > ChmArchive::kMaxObjectSize) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<std::uint64_t>(in.gcount()) != length) return std::nullopt;
  return bytes;
}

Bytes AsBytes(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

// What chmlib trusts without checking, checked before it opens the file: the headers, the
// directory (DirectoryIsValid), that every uncompressed object lies inside the file (chmlib hands
// out zeros for what is missing from a file cut short), and the numbers of the compressed
// section it divides by and sizes its buffers with. When the file is sound, `names` gets the
// names of its objects in the directory's order, from every listing chunk.
bool LooksValid(const std::string& path, std::uint64_t fileSize, std::vector<std::string>& names) {
  std::ifstream in(path, std::ios::binary);
  const auto head = ReadAt(in, 0, kItsfProbeSize);
  if (!head) return false;
  const auto layout = ReadItsfHeader(AsBytes(*head), fileSize);
  if (!layout) return false;
  const auto directory = ReadAt(in, layout->directoryOffset, layout->directoryLength);
  if (!directory || !CheckItspHeader(AsBytes(*directory))) return false;
  const std::uint64_t sectionZero = fileSize - layout->contentOffset;
  const auto inSectionZero = [&](const DirectoryEntry& entry) {
    return entry.space == 0 && entry.start <= sectionZero && entry.length <= sectionZero - entry.start;
  };
  bool compressed = false;
  const DirectoryEntry* control = nullptr;
  const DirectoryEntry* resetTable = nullptr;
  const DirectoryEntry* content = nullptr;
  if (!DirectoryIsValid(AsBytes(*directory))) return false;
  const std::vector<DirectoryEntry> entries = ParseDirectory(AsBytes(*directory));
  // chmlib finds a name without regard to case; whichever of the same names it finds, each
  // must do.
  const auto named = [](const DirectoryEntry& entry, std::string_view name) {
    return educa::EqualIgnoringAsciiCase(entry.name, name);
  };
  for (const DirectoryEntry& entry : entries) {
    if (entry.space > 1 || (entry.space == 0 && !inSectionZero(entry))) return false;
    compressed = compressed || entry.space == 1;
    if (named(entry, kLzxControlData)) control = &entry;
    if (named(entry, kLzxResetTable)) resetTable = &entry;
    if (named(entry, kLzxContent)) content = &entry;
  }
  for (const DirectoryEntry& entry : entries) {
    if (!entry.name.empty() && entry.name.size() <= CHM_MAX_PATHLEN) names.push_back(entry.name);
  }
  if (!compressed) return true;
  if (control == nullptr || resetTable == nullptr || content == nullptr) return false;
  for (const DirectoryEntry& entry : entries) {
    if (named(entry, kLzxControlData) || named(entry, kLzxResetTable) || named(entry, kLzxContent)) {
      if (!inSectionZero(entry)) return false;
    }
  }
  for (const DirectoryEntry& entry : entries) {
    if (named(entry, kLzxControlData)) {
      const auto controlData = ReadAt(in, layout->contentOffset + entry.start, entry.length);
      if (!controlData || !CheckLzxControlData(AsBytes(*controlData))) return false;
    } else if (named(entry, kLzxResetTable)) {
      const auto resetData = ReadAt(in, layout->contentOffset + entry.start, entry.length);
      if (!resetData || !CheckLzxResetTable(AsBytes(*resetData))) return false;
      for (const DirectoryEntry& c : entries) {
        if (named(c, kLzxContent) && !ResetTableFits(AsBytes(*resetData), c.length, entries)) return false;
      }
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<ChmArchive> ChmArchive::Open(const std::string& path, OpenError& error) {
  std::error_code failure;
  const std::filesystem::path file(path);
  if (!std::filesystem::exists(file, failure)) {
    error = OpenError::Missing;
    return nullptr;
  }
  if (!std::filesystem::is_regular_file(file, failure)) {
    error = OpenError::Damaged;
    return nullptr;
  }
  const std::uint64_t size = std::filesystem::file_size(file, failure);
  if (failure) {
    error = OpenError::Unreadable;
    return nullptr;
  }
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    error = OpenError::Unreadable;
    return nullptr;
  }
  std::vector<std::string> names;
  if (!LooksValid(path, size, names)) {
    error = OpenError::Damaged;
    return nullptr;
  }
  chmFile* handle = chm_open(path.c_str());
  if (handle == nullptr) {
    error = OpenError::Damaged;
    return nullptr;
  }
  std::unique_ptr<ChmArchive> archive(new ChmArchive(handle));
  // chmlib's own enumeration starts at the chunk the header calls the first listing one,
  // which need not be chunk 0, and follows the chunks' own links: the names come from the
  // directory read here, every chunk in turn.
  archive->paths_ = ArchivePaths(std::move(names));
  error = OpenError::None;
  return archive;
}

ChmArchive::ChmArchive(chmFile* file) : file_(file) {}

ChmArchive::~ChmArchive() { chm_close(file_); }

bool ChmArchive::Contains(std::string_view path) const {
  if (path.empty() || path.size() > CHM_MAX_PATHLEN) return false;
  chmUnitInfo unit{};
  return chm_resolve_object(file_, std::string(path).c_str(), &unit) == CHM_RESOLVE_SUCCESS;
}

std::optional<std::string> ChmArchive::Read(std::string_view path) const {
  if (path.empty() || path.size() > CHM_MAX_PATHLEN) return std::nullopt;
  chmUnitInfo unit{};
  if (chm_resolve_object(file_, std::string(path).c_str(), &unit) != CHM_RESOLVE_SUCCESS) return std::nullopt;
  if (unit.length > kMaxObjectSize) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(unit.length), '\0');
  if (bytes.empty()) return bytes;
  const LONGINT64 got = chm_retrieve_object(file_, &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                                            static_cast<LONGINT64>(unit.length));
  if (got <= 0 || static_cast<LONGUINT64>(got) != unit.length) return std::nullopt;
  return bytes;
}

}  // namespace educa::hhctrl
