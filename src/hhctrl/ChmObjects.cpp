// SPDX-License-Identifier: GPL-3.0-or-later
#include "hhctrl/ChmObjects.h"

#include "base/ByteOrder.h"
#include "hhctrl/Text.h"

#include <cstring>
#include <string_view>

namespace educa::hhctrl {

namespace {

// The bytes up to the first NUL (or all of them), as UTF-8.
std::string CString(Bytes data, unsigned codePage = 1252) {
  const auto* begin = reinterpret_cast<const char*>(data.data());
  const std::string_view whole(begin, data.size());
  return TextToUtf8(whole.substr(0, whole.find('\0')), codePage);
}

}  // namespace

SystemInfo ParseSystem(Bytes data) {
  SystemInfo info;
  if (data.size() < 4) return info;
  info.version = educa::LoadLe32(data.data() + 0);
  Bytes title;  // read once the language is known, which may come after it
  std::size_t at = 4;
  while (data.size() - at >= 4) {
    const std::uint16_t code = educa::LoadLe16(data.data() + at);
    const std::size_t length = educa::LoadLe16(data.data() + at + 2);
    at += 4;
    if (length > data.size() - at) break;
    const Bytes record = data.subspan(at, length);
    at += length;
    switch (code) {
      case 0:
        info.contentsFile = CString(record);
        break;
      case 1:
        info.indexFile = CString(record);
        break;
      case 2:
        info.defaultTopic = CString(record);
        break;
      case 3:
        title = record;
        break;
      case 4:
        if (record.size() >= 4) info.lcid = educa::LoadLe32(record.data() + 0);
        break;
      default:
        break;
    }
  }
  if (info.lcid) info.codePage = CodePageOfLcid(*info.lcid);
  info.title = CString(title, info.codePage);
  return info;
}

std::vector<ContextTopic> ParseContextMap(Bytes ivb, Bytes strings, unsigned codePage) {
  std::vector<ContextTopic> map;
  if (ivb.size() < 4) return map;
  const std::size_t declared = educa::LoadLe32(ivb.data() + 0);
  const std::size_t available = ivb.size() - 4;
  const std::size_t pairs = (declared < available ? declared : available) / 8;
  map.reserve(pairs);
  for (std::size_t i = 0; i < pairs; ++i) {
    const std::size_t at = 4 + i * 8;
    const std::uint32_t context = educa::LoadLe32(ivb.data() + at);
    const std::size_t offset = educa::LoadLe32(ivb.data() + at + 4);
    if (offset >= strings.size()) continue;
    std::string topic = CString(strings.subspan(offset), codePage);
    if (topic.empty()) continue;
    map.push_back({context, std::move(topic)});
  }
  return map;
}

std::optional<ItsfLayout> ReadItsfHeader(Bytes head, std::uint64_t fileSize) {
  // ITSF: signature, version, header length, ..., then at 0x38 two {QWORD offset, QWORD length}
  // pairs: the section with the file size, and the directory. Version 3 adds at 0x58 the
  // offset of the content; in version 2 the content follows the directory.
  if (head.size() < 0x58 || std::memcmp(head.data(), "ITSF", 4) != 0) return std::nullopt;
  const std::uint32_t version = educa::LoadLe32(head.data() + 4);
  const std::uint32_t headerLength = educa::LoadLe32(head.data() + 8);
  if (version != 2 && version != 3) return std::nullopt;
  const std::uint32_t expectedLength = version == 3 ? 0x60 : 0x58;
  if (headerLength < expectedLength || head.size() < expectedLength || headerLength > fileSize) return std::nullopt;
  ItsfLayout layout;
  layout.directoryOffset = educa::LoadLe64(head.data() + 0x48);
  layout.directoryLength = educa::LoadLe64(head.data() + 0x50);
  if (layout.directoryOffset > fileSize || layout.directoryLength > fileSize - layout.directoryOffset) {
    return std::nullopt;
  }
  if (layout.directoryLength < 0x54) return std::nullopt;  // the ITSP header alone takes that much
  layout.contentOffset =
      version == 3 ? educa::LoadLe64(head.data() + 0x58) : layout.directoryOffset + layout.directoryLength;
  if (layout.contentOffset > fileSize) return std::nullopt;
  return layout;
}

bool CheckItsfHeader(Bytes head, std::uint64_t fileSize) { return ReadItsfHeader(head, fileSize).has_value(); }

bool CheckItspHeader(Bytes directoryHead) {
  // ITSP: signature, version 1, header length 0x54, ..., block length at 0x10.
  if (directoryHead.size() < 0x54 || std::memcmp(directoryHead.data(), "ITSP", 4) != 0) return false;
  if (educa::LoadLe32(directoryHead.data() + 8) != 0x54) return false;
  const std::uint32_t blockLength = educa::LoadLe32(directoryHead.data() + 0x10);
  return blockLength >= 0x20 && blockLength <= 0x100000;
}

namespace {

// A directory number: 7 bits a byte, most significant first, the high bit set on all but the
// last byte. Fails past 64 bits or at the end of the chunk.
bool ReadEncodedInt(Bytes chunk, std::size_t& at, std::size_t end, std::uint64_t& value) {
  value = 0;
  for (int bytes = 0; bytes < 10 && at < end; ++bytes) {
    const std::uint8_t byte = chunk[at++];
    if (value >> 57 != 0) return false;
    value = value << 7 | (byte & 0x7F);
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

}  // namespace

std::vector<DirectoryEntry> ParseDirectory(Bytes directory) {
  std::vector<DirectoryEntry> entries;
  if (!CheckItspHeader(directory)) return entries;
  const std::size_t chunkLength = educa::LoadLe32(directory.data() + 0x10);
  for (std::size_t chunkStart = 0x54; directory.size() - chunkStart >= chunkLength; chunkStart += chunkLength) {
    const Bytes chunk = directory.subspan(chunkStart, chunkLength);
    if (std::memcmp(chunk.data(), "PMGL", 4) != 0) continue;
    const std::size_t freeSpace = educa::LoadLe32(chunk.data() + 4);
    if (freeSpace > chunkLength - 20) continue;
    const std::size_t end = chunkLength - freeSpace;
    std::size_t at = 20;
    while (at < end) {
      std::uint64_t nameLength = 0;
      DirectoryEntry entry;
      if (!ReadEncodedInt(chunk, at, end, nameLength) || nameLength > end - at) break;
      entry.name.assign(reinterpret_cast<const char*>(chunk.data() + at), static_cast<std::size_t>(nameLength));
      at += static_cast<std::size_t>(nameLength);
      if (!ReadEncodedInt(chunk, at, end, entry.space) || !ReadEncodedInt(chunk, at, end, entry.start) ||
          !ReadEncodedInt(chunk, at, end, entry.length)) {
        break;
      }
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

bool CheckLzxControlData(Bytes controlData) {
  // {DWORD size, "LZXC", DWORD version, reset interval, window size, windows per reset}
  if (controlData.size() < 0x18 || std::memcmp(controlData.data() + 4, "LZXC", 4) != 0) return false;
  const std::uint32_t version = educa::LoadLe32(controlData.data() + 8);
  std::uint64_t resetInterval = educa::LoadLe32(controlData.data() + 12);
  std::uint64_t windowSize = educa::LoadLe32(controlData.data() + 16);
  const std::uint64_t windowsPerReset = educa::LoadLe32(controlData.data() + 20);
  if (version == 2) {
    resetInterval *= 0x8000;
    windowSize *= 0x8000;
  } else if (version != 1) {
    return false;
  }
  // LZX windows are 2^15 to 2^21 bytes.
  if (windowSize < 0x8000 || windowSize > 0x200000 || (windowSize & (windowSize - 1)) != 0) return false;
  if (resetInterval == 0 || resetInterval % (windowSize / 2) != 0 || windowsPerReset == 0) return false;
  const std::uint64_t blocksPerReset = resetInterval / (windowSize / 2) * windowsPerReset;
  return blocksPerReset != 0 && blocksPerReset <= 0xFFFFFFFF;
}

bool CheckLzxResetTable(Bytes resetTable) {
  // {DWORD version 2, DWORD block count, DWORD, DWORD table offset, QWORD uncompressed length,
  //  QWORD compressed length, QWORD block length}, then the table.
  if (resetTable.size() < 0x28 || educa::LoadLe32(resetTable.data() + 0) != 2) return false;
  const std::uint64_t blockCount = educa::LoadLe32(resetTable.data() + 4);
  const std::uint64_t tableOffset = educa::LoadLe32(resetTable.data() + 12);
  const std::uint64_t blockLength = educa::LoadLe64(resetTable.data() + 0x20);
  if (blockLength == 0 || blockLength > 0x1000000) return false;
  return tableOffset <= resetTable.size() && blockCount <= (resetTable.size() - tableOffset) / 8;
}

}  // namespace educa::hhctrl
