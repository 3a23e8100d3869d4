// SPDX-License-Identifier: GPL-3.0-or-later
// #SYSTEM, the context map and the file header, from hand-made bytes with the faults damaged
// files have: lengths past the end, offsets outside #STRINGS, strings without their NUL.
#include "hhctrl/ChmObjects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Buffer = std::vector<std::uint8_t>;

// Appends the low 16 bits of v, low byte first; any higher bits are dropped, so 0x1234 gives 0x34
// then 0x12.
void PutWord(Buffer& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Little-endian dword built from two words, low half first: 0x0C0A becomes 0A 0C 00 00.
void PutDword(Buffer& b, std::uint32_t v) {
  PutWord(b, v & 0xFFFF);
  PutWord(b, v >> 16);
}
// Low dword first, so the 64-bit fields of the ITSF and reset-table headers come out
// little-endian.
void PutQword(Buffer& b, std::uint64_t v) {
  PutDword(b, static_cast<std::uint32_t>(v));
  PutDword(b, static_cast<std::uint32_t>(v >> 32));
}
// Copies every char of s, embedded NULs included when the string was built with an explicit
// length, and adds no terminator.
void PutBytes(Buffer& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// A record {code, length, data}; `declared` overrides the length field.
void PutRecord(Buffer& b, std::uint16_t code, const std::string& data, int declared = -1) {
  PutWord(b, code);
  // The length field is 16 bits wide: a declared value is written as given while the data stays
  // the same, so a record can claim more bytes than follow it.
  PutWord(b, declared < 0 ? static_cast<std::uint32_t>(data.size()) : static_cast<std::uint32_t>(declared));
  PutBytes(b, data);
}

TEST(ParseSystem, ReadsTheRecordsTheDisplayUses) {
  Buffer b;
  // The leading dword is what ParseSystem reports as the version; records follow one after another
  // with no count.
  PutDword(b, 3);
  PutRecord(b, 10, std::string("\x01\x02\x03\x04", 4));  // a record it skips
  PutRecord(b, 2, std::string("inicio.htm\0", 11));
  PutRecord(b, 3, std::string("Ayuda de TransVeloraEDUCA\0", 26));
  PutRecord(b, 0, std::string("EDUCA.hhc\0", 10));
  PutRecord(b, 1, std::string("EDUCA.hhk\0\0\0", 12));  // padding after the NUL
  // The first four bytes read little-endian are 0x00000C0A, which is the LCID the test expects.
  PutRecord(b, 4, std::string("\x0a\x0c\x00\x00\x00\x00\x00\x00", 8));
  const educa::hhctrl::SystemInfo info = educa::hhctrl::ParseSystem(b);
  EXPECT_EQ(info.version, 3u);
  EXPECT_EQ(info.defaultTopic, "inicio.htm");
  EXPECT_EQ(info.title, "Ayuda de TransVeloraEDUCA");
  EXPECT_EQ(info.contentsFile, "EDUCA.hhc");
  EXPECT_EQ(info.indexFile, "EDUCA.hhk");
  EXPECT_EQ(info.lcid, 0x0C0Au);
}

TEST(ParseSystem, DamagedRecords) {
  struct Case {
    const char* name;
    Buffer bytes;
    std::string title;
    std::string defaultTopic;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "", ""});
  // Three bytes, one short of the version dword, so no record can be read.
  cases.push_back({"version only, cut", {3, 0, 0}, "", ""});
  {
    Buffer b;
    PutDword(b, 3);
    PutRecord(b, 3, "Ayuda sin NUL");  // the string ends with the record
    PutRecord(b, 2, "inicio.htm");
    cases.push_back({"strings without NUL", b, "Ayuda sin NUL", "inicio.htm"});
  }
  {
    Buffer b;
    PutDword(b, 3);
    PutRecord(b, 3, std::string("T\0", 2));
    // Only 11 bytes follow a header that claims 400, so this record is dropped while the title
    // read before it is kept.
    PutRecord(b, 2, std::string("inicio.htm\0", 11), 400);  // runs past the end: reading stops
    cases.push_back({"length past the end", b, "T", ""});
  }
  {
    Buffer b;
    PutDword(b, 3);
    PutRecord(b, 3, std::string("T\0", 2));
    // One byte where a four-byte code-and-length header would start.
    b.push_back(2);  // half a record header
    cases.push_back({"cut inside a header", b, "T", ""});
  }
  {
    Buffer b;
    PutDword(b, 3);
    // A zero-length title record must not stop parsing: the default topic after it is still read.
    PutRecord(b, 3, "");
    PutRecord(b, 2, std::string("a.htm\0", 6));
    cases.push_back({"empty record", b, "", "a.htm"});
  }
  {
    Buffer b;
    PutDword(b, 3);
    PutRecord(b, 3, std::string("Educaci\xF3n\0", 10));
    // The single byte 0xF3 is expected back as the UTF-8 pair C3 B3, so the title is converted
    // from that code page rather than copied byte for byte.
    cases.push_back({"Windows-1252 title", b, "Educaci\xC3\xB3n", ""});
  }
  for (const Case& c : cases) {
    const educa::hhctrl::SystemInfo info = educa::hhctrl::ParseSystem(c.bytes);
    EXPECT_EQ(info.title, c.title) << c.name;
    EXPECT_EQ(info.defaultTopic, c.defaultTopic) << c.name;
  }
  Buffer shortLcid;
  PutDword(shortLcid, 3);
  // Two bytes where the LCID needs four, so the parsed lcid must test false.
  PutRecord(shortLcid, 4, "\x0a\x0c");  // too short for the LCID
  EXPECT_FALSE(educa::hhctrl::ParseSystem(shortLcid).lcid);
}

TEST(ParseContextMap, PairsAndTheirStrings) {
  Buffer strings;
  strings.push_back(0);
  // With the leading NUL at offset 0, "/build/inicio.htm" starts at 1 and takes 17 bytes plus its
  // NUL, so "mensajes.htm" starts at offset 19.
  PutBytes(strings, std::string("/build/inicio.htm\0mensajes.htm\0", 31));
  Buffer ivb;
  // The first dword is the byte count of the pairs that follow: two pairs of context and offset, 8
  // bytes each, make 16.
  PutDword(ivb, 16);
  PutDword(ivb, 1);
  PutDword(ivb, 1);
  PutDword(ivb, 4);
  PutDword(ivb, 19);
  const auto map = educa::hhctrl::ParseContextMap(ivb, strings);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[0].context, 1u);
  EXPECT_EQ(map[0].topic, "/build/inicio.htm");
  EXPECT_EQ(map[1].context, 4u);
  EXPECT_EQ(map[1].topic, "mensajes.htm");
}

TEST(ParseContextMap, DamagedMaps) {
  const Buffer strings = [] {
    Buffer s;
    s.push_back(0);
    // Offsets: 0 is the empty string, "a.htm" starts at 1, its NUL is at 6, "b.htm" runs from 7 to
    // the end at 12 with no NUL, and is still expected whole.
    PutBytes(s, std::string("a.htm\0b.htm", 11));  // the last one without its NUL
    return s;
  }();
  struct Case {
    const char* name;
    std::uint32_t declared;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    std::size_t cutTail;  // bytes cut off the end of #IVB
    std::vector<std::string> topics;
  };
  const Case cases[] = {
      {"count larger than the object", 1000, {{1, 1}, {2, 7}}, 0, {"a.htm", "b.htm"}},
      {"count smaller: the rest ignored", 8, {{1, 1}, {2, 7}}, 0, {"a.htm"}},
      {"half a pair at the end", 16, {{1, 1}, {2, 7}}, 3, {"a.htm"}},
      {"offset outside #STRINGS", 16, {{1, 12}, {2, 0xFFFFFFFF}}, 0, {}},
      {"offset of an empty string", 8, {{1, 0}}, 0, {}},
      {"offset into the middle of a string", 8, {{1, 3}}, 0, {"htm"}},
      {"count not a multiple of 8", 12, {{1, 1}, {2, 7}}, 0, {"a.htm"}},
  };
  for (const Case& c : cases) {
    Buffer ivb;
    PutDword(ivb, c.declared);
    for (const auto& [context, offset] : c.pairs) {
      PutDword(ivb, context);
      PutDword(ivb, offset);
    }
    // Cutting 3 bytes leaves the second pair with only 5 of its 8 bytes, so only the first is
    // read.
    ivb.resize(ivb.size() - c.cutTail);
    std::vector<std::string> topics;
    for (const auto& entry : educa::hhctrl::ParseContextMap(ivb, strings)) topics.push_back(entry.topic);
    EXPECT_EQ(topics, c.topics) << c.name;
  }
  // Two bytes, too short even for the count dword.
  EXPECT_TRUE(educa::hhctrl::ParseContextMap(Buffer{1, 0}, strings).empty());
  EXPECT_TRUE(educa::hhctrl::ParseContextMap(Buffer{}, Buffer{}).empty());
}

// The ITSF header of a version 3 file whose directory is at `directory` for `length` bytes.
Buffer ItsfHeader(std::uint32_t version, std::uint64_t directory, std::uint64_t length) {
  Buffer b;
  PutBytes(b, "ITSF");
  PutDword(b, version);
  // The header length field: 0x60 for version 3, 0x58 otherwise, matching what this function
  // writes, 0x38 bytes plus five or four qwords.
  PutDword(b, version == 3 ? 0x60 : 0x58);
  // Zero-fills up to 0x38, where the section table starts.
  b.resize(0x38, 0);
  PutQword(b, 0x60);  // section 0
  PutQword(b, 0x18);
  PutQword(b, directory);
  PutQword(b, length);
  // Only version 3 carries this extra qword, here the end of the directory.
  if (version == 3) PutQword(b, directory + length);
  return b;
}

TEST(CheckItsfHeader, SignatureVersionAndDirectoryInsideTheFile) {
  struct Case {
    const char* name;
    Buffer head;
    std::uint64_t fileSize;
    bool sound;
  };
  Buffer badSignature = ItsfHeader(3, 0x78, 0x1054);
  badSignature[0] = 'X';
  Buffer cut = ItsfHeader(3, 0x78, 0x1054);
  // 0x50 bytes, short of the 0x60 a version 3 header declares.
  cut.resize(0x50);
  // Directory ends: 0x78 + 0x1054 = 0x10CC, past a 0x1000-byte file; the wrapping length makes
  // 0x78 plus it overflow to 0x67, which must still fail; 0x20 is less than the 0x54 an ITSP
  // header takes.
  const Case cases[] = {
      {"version 3", ItsfHeader(3, 0x78, 0x1054), 30000, true},
      {"version 2", ItsfHeader(2, 0x78, 0x1054), 30000, true},
      {"version 4", ItsfHeader(4, 0x78, 0x1054), 30000, false},
      {"signature", badSignature, 30000, false},
      {"directory past the end", ItsfHeader(3, 0x78, 0x1054), 0x1000, false},
      {"directory offset past the end", ItsfHeader(3, 40000, 0x100), 30000, false},
      {"length wraps around", ItsfHeader(3, 0x78, ~std::uint64_t{0} - 0x10), 30000, false},
      {"directory too short for ITSP", ItsfHeader(3, 0x78, 0x20), 30000, false},
      {"cut header", cut, 30000, false},
  };
  for (const Case& c : cases) EXPECT_EQ(educa::hhctrl::CheckItsfHeader(c.head, c.fileSize), c.sound) << c.name;
}

TEST(CheckItspHeader, SignatureLengthAndBlockSize) {
  const auto itsp = [](const char* signature, std::uint32_t headerLength, std::uint32_t block) {
    Buffer b;
    PutBytes(b, signature);
    PutDword(b, 1);
    PutDword(b, headerLength);
    PutDword(b, 10);
    PutDword(b, block);
    // 0x54 bytes, the header length the accepted case declares; 0x50 in the field or a buffer cut
    // to 0x40 is rejected.
    b.resize(0x54, 0);
    return b;
  };
  EXPECT_TRUE(educa::hhctrl::CheckItspHeader(itsp("ITSP", 0x54, 0x1000)));
  EXPECT_FALSE(educa::hhctrl::CheckItspHeader(itsp("ITSX", 0x54, 0x1000)));
  EXPECT_FALSE(educa::hhctrl::CheckItspHeader(itsp("ITSP", 0x50, 0x1000)));
  EXPECT_FALSE(educa::hhctrl::CheckItspHeader(itsp("ITSP", 0x54, 0)));
  EXPECT_FALSE(educa::hhctrl::CheckItspHeader(itsp("ITSP", 0x54, 0x7FFFFFFF)));
  Buffer cut = itsp("ITSP", 0x54, 0x1000);
  cut.resize(0x40);
  EXPECT_FALSE(educa::hhctrl::CheckItspHeader(cut));
}

// A listing chunk (PMGL) of `chunkLength` bytes holding the given entry bytes.
Buffer Directory(std::uint32_t chunkLength, const Buffer& entries, std::uint32_t freeSpace) {
  Buffer b;
  PutBytes(b, "ITSP");
  PutDword(b, 1);
  PutDword(b, 0x54);
  PutDword(b, 10);
  // The ITSP field at offset 16 gives each listing chunk's size, which the chunk below is padded
  // to.
  PutDword(b, chunkLength);
  b.resize(0x54, 0);
  const std::size_t chunk = b.size();
  PutBytes(b, "PMGL");
  // Free space counts unused bytes at the chunk's end, so entries end at chunk + chunkLength -
  // freeSpace; they start at chunk + 20.
  PutDword(b, freeSpace);
  b.resize(chunk + 20, 0);
  b.insert(b.end(), entries.begin(), entries.end());
  b.resize(chunk + chunkLength, 0);
  return b;
}

TEST(ParseDirectory, EntriesAndDamagedChunks) {
  // "/a" in section 0 at 5, 3 bytes; "/b" in section 1 at 200 (two-byte number), 1 byte.
  const Buffer entries = {2, '/', 'a', 0, 5, 3, 2, '/', 'b', 1, 0x81, 0x48, 1};
  // Header and entry bytes: 20 + 13 = 33, so free space 31 ends the entries exactly after "/b".
  const std::uint32_t used = 20 + static_cast<std::uint32_t>(entries.size());
  const auto names = [](const Buffer& directory) {
    std::vector<std::string> out;
    for (const auto& e : educa::hhctrl::ParseDirectory(directory)) {
      out.push_back(e.name + ':' + std::to_string(e.space) + ':' + std::to_string(e.start) + ':' +
                    std::to_string(e.length));
    }
    return out;
  };
  EXPECT_EQ(names(Directory(64, entries, 64 - used)), (std::vector<std::string>{"/a:0:5:3", "/b:1:200:1"}));
  // The chunk's free space says where the entries end: the second falls outside.
  EXPECT_EQ(names(Directory(64, entries, 64 - used + 4)), std::vector<std::string>{"/a:0:5:3"});
  // A name longer than what is left of the chunk.
  Buffer longName = entries;
  // 0x7F has no continuation bit, so it is a one-byte name length of 127, past the chunk; nothing
  // is listed, not even "/b" after it.
  longName[0] = 0x7F;
  EXPECT_TRUE(names(Directory(64, longName, 64 - used)).empty());
  // Free space larger than the chunk, a number that never ends, a chunk cut short.
  EXPECT_TRUE(names(Directory(64, entries, 1000)).empty());
  // Every 0xFF byte carries the continuation bit, so the first number never ends inside the chunk.
  EXPECT_TRUE(names(Directory(64, Buffer(40, 0xFF), 4)).empty());
  Buffer cut = Directory(64, entries, 64 - used);
  // One byte short of the 64 the ITSP header promises for the chunk.
  cut.resize(cut.size() - 1);
  EXPECT_TRUE(names(cut).empty());
}

Buffer ControlData(const char* signature, std::uint32_t version, std::uint32_t resetInterval, std::uint32_t window,
                   std::uint32_t windowsPerReset) {
  Buffer b;
  // Seven dwords in all: a leading 6, the signature, version, reset interval, window, windows per
  // reset and a trailing zero.
  PutDword(b, 6);
  PutBytes(b, signature);
  PutDword(b, version);
  PutDword(b, resetInterval);
  PutDword(b, window);
  PutDword(b, windowsPerReset);
  PutDword(b, 0);
  return b;
}

TEST(CheckLzxControlData, WhatChmlibDividesBy) {
  Buffer cut = ControlData("LZXC", 2, 2, 2, 1);
  // 20 bytes keep the fields through the window but drop windows per reset.
  cut.resize(20);
  const struct {
    const char* name;
    Buffer bytes;
    bool sound;
  } cases[] = {
      {"chmcmd's, version 2", ControlData("LZXC", 2, 2, 2, 1), true},
      {"version 1 in bytes", ControlData("LZXC", 1, 0x10000, 0x10000, 1), true},
      {"signature", ControlData("LZXD", 2, 2, 2, 1), false},
      {"version 3", ControlData("LZXC", 3, 2, 2, 1), false},
      {"window 0", ControlData("LZXC", 2, 2, 0, 1), false},
      {"window not a power of two", ControlData("LZXC", 1, 0x18000, 0x18000, 1), false},
      {"window too large", ControlData("LZXC", 2, 128, 128, 1), false},
      {"reset interval 0", ControlData("LZXC", 2, 0, 2, 1), false},
      {"reset interval not a multiple of half the window", ControlData("LZXC", 1, 0x9000, 0x8000, 1), false},
      {"no windows per reset", ControlData("LZXC", 2, 2, 2, 0), false},
      {"cut", cut, false},
  };
  for (const auto& c : cases) EXPECT_EQ(educa::hhctrl::CheckLzxControlData(c.bytes), c.sound) << c.name;
}

TEST(CheckLzxResetTable, VersionBlockLengthAndTable) {
  const auto table = [](std::uint32_t version, std::uint32_t blocks, std::uint32_t offset, std::uint64_t blockLength,
                        std::size_t size) {
    Buffer b;
    PutDword(b, version);
    PutDword(b, blocks);
    PutDword(b, 8);
    PutDword(b, offset);
    // Two 64-bit fields after the offset dword; with the block length, the header ends at 16 + 24
    // = 0x28 bytes.
    PutQword(b, 0x9000);
    PutQword(b, 0x5000);
    PutQword(b, blockLength);
    b.resize(size, 0);
    return b;
  };
  // At 8 bytes an entry, three entries from 0x28 end at 0x40, exactly the 64 bytes given, while
  // four would need 72.
  EXPECT_TRUE(educa::hhctrl::CheckLzxResetTable(table(2, 3, 0x28, 0x8000, 64)));
  EXPECT_FALSE(educa::hhctrl::CheckLzxResetTable(table(1, 3, 0x28, 0x8000, 64)));
  EXPECT_FALSE(educa::hhctrl::CheckLzxResetTable(table(2, 3, 0x28, 0, 64)));       // chmlib divides by it
  EXPECT_FALSE(educa::hhctrl::CheckLzxResetTable(table(2, 4, 0x28, 0x8000, 64)));  // table past the end
  // An offset of 0x1000 lies far past a 64-byte buffer.
  EXPECT_FALSE(educa::hhctrl::CheckLzxResetTable(table(2, 1, 0x1000, 0x8000, 64)));
  // 0x20 bytes stop before the block length at 0x20, so even an empty table is rejected.
  EXPECT_FALSE(educa::hhctrl::CheckLzxResetTable(table(2, 0, 0x28, 0x8000, 0x20)));
}

}  // namespace
