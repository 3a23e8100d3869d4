// SPDX-License-Identifier: GPL-3.0-or-later
// The internal objects of a compiled help file that the display reads: the file's header,
// #SYSTEM (its title, default topic, contents and index files) and the context map (#IVB with
// #STRINGS). Each reader takes the object's bytes as retrieved and checks every length and
// offset against them: a damaged file gives fewer or empty fields, never a read past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace educa::hhctrl {

using Bytes = std::span<const std::uint8_t>;

struct SystemInfo {
  std::uint32_t version = 0;
  std::string contentsFile;           // record 0
  std::string indexFile;              // record 1
  std::string defaultTopic;           // record 2
  std::string title;                  // record 3, UTF-8
  std::optional<std::uint32_t> lcid;  // record 4, first field
  unsigned codePage = 1252;           // the Windows code page of the lcid: the file's texts are in it
};

// Reads #SYSTEM: a DWORD version, then records {WORD code, WORD length, data}. Stops at the
// first record that runs past the end. Strings end at their NUL or at the record's end; they
// are UTF-8 when valid, else in the code page of the file's language.
SystemInfo ParseSystem(Bytes data);

struct ContextTopic {
  std::uint32_t context = 0;
  std::string topic;  // as stored: may carry the folder the file was built in
};

// Reads the context map: #IVB is a DWORD byte count, then pairs {DWORD context, DWORD offset
// into #STRINGS}; the string there names the topic. Pairs whose offset falls outside #STRINGS
// or names an empty string are left out. Names that are not UTF-8 are read in `codePage`.
std::vector<ContextTopic> ParseContextMap(Bytes ivb, Bytes strings, unsigned codePage = 1252);

// How many bytes of a file CheckItsfHeader looks at.
inline constexpr std::size_t kItsfProbeSize = 0x60;

// Whether the first bytes of a file (up to kItsfProbeSize) and its size make a plausible
// compiled help file: the ITSF signature, a known version, and a header and directory that lie
// inside the file. Answers before the file is handed to chmlib, which trusts these numbers.
bool CheckItsfHeader(Bytes head, std::uint64_t fileSize);

// Where a sound header puts the directory and the content (the start of section 0, which
// every uncompressed object's offset counts from).
struct ItsfLayout {
  std::uint64_t directoryOffset = 0;
  std::uint64_t directoryLength = 0;
  std::uint64_t contentOffset = 0;
};
std::optional<ItsfLayout> ReadItsfHeader(Bytes head, std::uint64_t fileSize);

// Whether the bytes at the directory's offset start a plausible ITSP header.
bool CheckItspHeader(Bytes directoryHead);

// One object as the directory lists it: in section `space` (0 uncompressed, 1 compressed),
// `length` bytes from `start`.
struct DirectoryEntry {
  std::string name;
  std::uint64_t space = 0;
  std::uint64_t start = 0;
  std::uint64_t length = 0;
};

// The entries of the directory's listing chunks (PMGL), given the directory's bytes from its
// ITSP header on. Stops at the first entry that runs out of its chunk.
std::vector<DirectoryEntry> ParseDirectory(Bytes directory);

// The names of the objects that describe the compressed section.
inline constexpr char kLzxControlData[] = "::DataSpace/Storage/MSCompressed/ControlData";
inline constexpr char kLzxResetTable[] =
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";
inline constexpr char kLzxContent[] = "::DataSpace/Storage/MSCompressed/Content";

// Whether the compressed section's control data (LZXC) and reset table make sense: chmlib
// divides by the window size, the reset interval and the block length they give.
bool CheckLzxControlData(Bytes controlData);
bool CheckLzxResetTable(Bytes resetTable);

}  // namespace educa::hhctrl
