// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/hhctrl/ChmArchive.h"

#include "help/hhctrl/ChmObjects.h"

#include <chm_lib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace hhctrl {

namespace {

// Called once for each object the enumeration visits. strnlen keeps the copy inside the fixed path
// buffer.
int CollectName(chmFile*, chmUnitInfo* unit, void* context) {
  auto* names = static_cast<std::vector<std::string>*>(context);
  // chmlib fills the path from the directory, NUL-terminated within CHM_MAX_PATHLEN + 1.
  names->emplace_back(unit->path, strnlen(unit->path, CHM_MAX_PATHLEN));
  // Enumeration stops after 100000 names, reported as success, which bounds the path list for a
  // huge directory.
  return names->size() < 100000 ? CHM_ENUMERATOR_CONTINUE : CHM_ENUMERATOR_SUCCESS;
}

std::optional<std::string> ReadAt(std::ifstream& in, std::uint64_t offset, std::uint64_t length) {
  // The length is capped before the string is allocated, so a length taken from a header cannot
  // demand a huge buffer.
  if (length > ChmArchive::kMaxObjectSize) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  // Clears failbit and eofbit left by an earlier short read, which would otherwise block the seek.
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A read cut short by the end of the file gives nullopt rather than a buffer with zeros at its
  // end.
  if (static_cast<std::uint64_t>(in.gcount()) != length) return std::nullopt;
  return bytes;
}

// A view over the string's bytes, valid only while the string lives and is unchanged.
Bytes AsBytes(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

// What chmlib trusts without checking, checked before it opens the file: the headers, that
// every uncompressed object lies inside the file (chmlib hands out zeros for what is missing
// from a file cut short), and the numbers of the compressed section it divides by.
bool LooksSound(const std::string& path, std::uint64_t fileSize) {
  std::ifstream in(path, std::ios::binary);
  const auto head = ReadAt(in, 0, kItsfProbeSize);
  if (!head) return false;
  const auto layout = ReadItsfHeader(AsBytes(*head), fileSize);
  if (!layout) return false;
  const auto directory = ReadAt(in, layout->directoryOffset, layout->directoryLength);
  if (!directory || !CheckItspHeader(AsBytes(*directory))) return false;
  // The bytes from the content offset to the end of the file. Example: file 10000, contentOffset
  // 4000 gives 6000; an entry starting at 5000 fits with length 1000 but not 1001. Subtracting
  // start avoids the overflow start + length could reach.
  const std::uint64_t sectionZero = fileSize - layout->contentOffset;
  const auto inSectionZero = [&](const DirectoryEntry& entry) {
    return entry.space == 0 && entry.start <= sectionZero && entry.length <= sectionZero - entry.start;
  };
  bool compressed = false;
  const DirectoryEntry* control = nullptr;
  const DirectoryEntry* resetTable = nullptr;
  const DirectoryEntry* content = nullptr;
  const std::vector<DirectoryEntry> entries = ParseDirectory(AsBytes(*directory));
  for (const DirectoryEntry& entry : entries) {
    // Only section 0 (stored) and section 1 (compressed) are accepted; any stored entry must lie
    // inside the file.
    if (entry.space > 1 || (entry.space == 0 && !inSectionZero(entry))) return false;
    compressed = compressed || entry.space == 1;
    if (entry.name == kLzxControlData) control = &entry;
    if (entry.name == kLzxResetTable) resetTable = &entry;
    if (entry.name == kLzxContent) content = &entry;
  }
  // Without compressed objects, no LZX data is needed.
  if (!compressed) return true;
  // The three LZX objects must exist and be stored in section 0, since their numbers are read
  // directly from the file.
  if (control == nullptr || resetTable == nullptr || content == nullptr) return false;
  if (!inSectionZero(*control) || !inSectionZero(*resetTable) || !inSectionZero(*content)) return false;
  const auto controlData = ReadAt(in, layout->contentOffset + control->start, control->length);
  const auto resetData = ReadAt(in, layout->contentOffset + resetTable->start, resetTable->length);
  return controlData && resetData && CheckLzxControlData(AsBytes(*controlData)) &&
         CheckLzxResetTable(AsBytes(*resetData));
}

}  // namespace

// Failures map to errors in this order: not there is Missing; not a regular file is Damaged; no
// size or no read access is Unreadable; bad structure or a refused chm_open is Damaged.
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
  // Opened only to prove read access, so a file without permission reports Unreadable rather than
  // Damaged.
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    error = OpenError::Unreadable;
    return nullptr;
  }
  if (!LooksSound(path, size)) {
    error = OpenError::Damaged;
    return nullptr;
  }
  chmFile* handle = chm_open(path.c_str());
  if (handle == nullptr) {
    error = OpenError::Damaged;
    return nullptr;
  }
  // From here the archive owns the handle and its destructor closes it.
  std::unique_ptr<ChmArchive> archive(new ChmArchive(handle));
  std::vector<std::string> names;
  // The result of the enumeration is not checked; the path list holds whatever names were
  // collected.
  chm_enumerate(handle, CHM_ENUMERATE_ALL, &CollectName, &names);
  archive->paths_ = ArchivePaths(std::move(names));
  error = OpenError::None;
  return archive;
}

ChmArchive::ChmArchive(chmFile* file) : file_(file) {}

ChmArchive::~ChmArchive() { chm_close(file_); }

bool ChmArchive::Contains(std::string_view path) const {
  // An empty path or one longer than chmlib's path buffer is not looked up.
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
  // An empty object is returned without retrieval, because retrieving zero bytes returns 0, which
  // the next check takes as failure.
  if (bytes.empty()) return bytes;
  const LONGINT64 got = chm_retrieve_object(file_, &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                                            static_cast<LONGINT64>(unit.length));
  // A partial read counts as failure, so only whole objects are returned.
  if (got <= 0 || static_cast<LONGUINT64>(got) != unit.length) return std::nullopt;
  return bytes;
}

}  // namespace hhctrl
