// SPDX-License-Identifier: GPL-3.0-or-later
// The real compiled sample help file through chmlib, whole and damaged.
#include "hhctrl/ChmArchive.h"
#include "hhctrl/ChmObjects.h"
#include "hhctrl/Sitemap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string, because
// the stream fails before the first read.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream truncates the file, writes the bytes and closes when the statement ends, so
// the file is complete before the path is used.
void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Reinterprets the string's chars as unsigned bytes over the same data and size, for the parsers
// that take Bytes.
educa::hhctrl::Bytes AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Opens the compiled sample before each test; the ASSERT in SetUp stops the test when Open fails,
// so test bodies may use archive_ without checking it.
class RealHelpFile : public testing::Test {
 protected:
  void SetUp() override {
    archive_ = educa::hhctrl::ChmArchive::Open(EDUCA_CHM_PATH, error_);
    ASSERT_TRUE(archive_) << EDUCA_CHM_PATH;
  }

  // A missing object records a failure but yields an empty string, so the rest of the test still
  // runs and reports its own mismatches.
  std::string MustRead(const std::string& path) {
    const auto bytes = archive_->Read(path);
    EXPECT_TRUE(bytes) << path;
    return bytes.value_or(std::string());
  }

  // Starts as Missing instead of None, so the check in SystemNamesTitleStartAndLists passes only
  // if Open itself wrote None.
  educa::hhctrl::ChmArchive::OpenError error_ = educa::hhctrl::ChmArchive::OpenError::Missing;
  std::unique_ptr<educa::hhctrl::ChmArchive> archive_;
};

TEST_F(RealHelpFile, SystemNamesTitleStartAndLists) {
  EXPECT_EQ(error_, educa::hhctrl::ChmArchive::OpenError::None);
  const educa::hhctrl::SystemInfo info = educa::hhctrl::ParseSystem(AsBytes(MustRead("/#SYSTEM")));
  EXPECT_EQ(info.title, "Ayuda de TransVeloraEDUCA");
  EXPECT_EQ(info.defaultTopic, "inicio.htm");
  EXPECT_EQ(info.contentsFile, "EDUCA.hhc");
  EXPECT_EQ(info.indexFile, "EDUCA.hhk");
  EXPECT_EQ(info.lcid, 0x0C0Au);
}

// The context map's topics are resolved through the archive's paths, where a build folder in front
// is dropped by longest-ending matching; "?" stands for an unresolved topic, so a miss shows up in
// the map comparison.
TEST_F(RealHelpFile, ContextMapResolvesDespiteTheBuildFolder) {
  const auto map = educa::hhctrl::ParseContextMap(AsBytes(MustRead("/#IVB")), AsBytes(MustRead("/#STRINGS")));
  std::map<std::uint32_t, std::string> resolved;
  for (const auto& entry : map) resolved[entry.context] = archive_->Paths().Resolve(entry.topic).value_or("?");
  const std::map<std::uint32_t, std::string> expected = {
      {1, "/inicio.htm"}, {2, "/independiente.htm"}, {3, "/plenhora.htm"}, {4, "/mensajes.htm"}};
  EXPECT_EQ(resolved, expected);
}

TEST_F(RealHelpFile, ContentsAndIndex) {
  const auto contents = educa::hhctrl::ParseSitemap(MustRead("/EDUCA.hhc"));
  // Entry 3 ("Datos") is a heading with no topic of its own.
  ASSERT_EQ(contents.size(), 8u);
  EXPECT_EQ(contents[0].name, "TransVeloraEDUCA");
  EXPECT_EQ(contents[1].depth, 1);
  EXPECT_EQ(contents[3].name, "Datos");
  EXPECT_TRUE(contents[3].topics.empty());
  const auto index = educa::hhctrl::ParseSitemap(MustRead("/EDUCA.hhk"));
  EXPECT_EQ(index.size(), 22u);
  const auto named = [&](const std::string& name) {
    return std::find_if(index.begin(), index.end(), [&](const auto& e) { return e.name == name; });
  };
  ASSERT_NE(named("Plenhora.ini"), index.end());
  EXPECT_EQ(named("Plenhora.ini")->topics.at(0).local, "plenhora.htm");
  EXPECT_NE(named("C\xC3\xB3"
                  "digos de salida"),
            index.end());
  // Every topic of both lists is in the archive.
  for (const auto* list : {&contents, &index}) {
    // Each topic of the contents and of the index must resolve to an object in the archive.
    for (const auto& entry : *list) {
      for (const auto& topic : entry.topics) EXPECT_TRUE(archive_->Paths().Resolve(topic.local)) << topic.local;
    }
  }
}

TEST_F(RealHelpFile, PagesAndImagesComeOutAsTheyWentIn) {
  for (const char* file : {"inicio.htm", "mensajes.htm", "estilo.css", "imagenes/ventana.png"}) {
    // Each page, stylesheet and image must equal, byte for byte, the source file it was compiled
    // from.
    EXPECT_EQ(MustRead(std::string("/") + file), ReadFile(fs::path(HELP_SOURCE_DIR) / file)) << file;
  }
  EXPECT_FALSE(archive_->Read("/nada.htm"));
  EXPECT_FALSE(archive_->Read(""));
  // A name of 600 characters must fail cleanly instead of being cut to a shorter name that might
  // exist.
  EXPECT_FALSE(archive_->Read("/" + std::string(600, 'a')));  // longer than chmlib's paths
  EXPECT_TRUE(archive_->Contains("/inicio.htm"));
  EXPECT_FALSE(archive_->Contains("/nada.htm"));
}

// The directory as read before chmlib opens the file lists the same objects chmlib does, with
// the compressed section's description where chmlib will look for it.
TEST_F(RealHelpFile, DirectoryReadAheadOfChmlib) {
  // The header and directory are parsed straight from the file's bytes, the same read-ahead Open
  // does before chmlib.
  const std::string file = ReadFile(EDUCA_CHM_PATH);
  const auto layout = educa::hhctrl::ReadItsfHeader(AsBytes(file), file.size());
  ASSERT_TRUE(layout);
  const auto entries = educa::hhctrl::ParseDirectory(AsBytes(file.substr(
      static_cast<std::size_t>(layout->directoryOffset), static_cast<std::size_t>(layout->directoryLength))));
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  // Same names in the same order as the archive's own list.
  EXPECT_EQ(names, archive_->Paths().Names());
  // Finds an object in the directory, expects it in space 0 (stored uncompressed), and slices its
  // bytes from contentOffset plus its start.
  const auto object = [&](const char* name) {
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; });
    EXPECT_NE(found, entries.end()) << name;
    EXPECT_EQ(found->space, 0u) << name;
    return file.substr(static_cast<std::size_t>(layout->contentOffset + found->start),
                       static_cast<std::size_t>(found->length));
  };
  EXPECT_TRUE(educa::hhctrl::CheckLzxControlData(AsBytes(object(educa::hhctrl::kLzxControlData))));
  EXPECT_TRUE(educa::hhctrl::CheckLzxResetTable(AsBytes(object(educa::hhctrl::kLzxResetTable))));
  // #SYSTEM sliced by hand must match chmlib's read, which confirms the offsets used for the LZX
  // objects above.
  EXPECT_EQ(object("/#SYSTEM"), MustRead("/#SYSTEM"));
}

// Damaged copies of the sample go into a folder named by the process id and are removed after each
// test.
class DamagedHelpFile : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("hhctrl-archive-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    original_ = ReadFile(EDUCA_CHM_PATH);
    // The fixed offsets patched in the tests below must lie inside the sample.
    ASSERT_GT(original_.size(), 20000u);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Writes the bytes under name and returns the path; reusing a name overwrites the earlier copy.
  fs::path Copy(const std::string& name, const std::string& bytes) {
    const fs::path path = folder_ / name;
    WriteFile(path, bytes);
    return path;
  }

  fs::path folder_;
  std::string original_;
};

TEST_F(DamagedHelpFile, OpenFailsWithTheReason) {
  using E = educa::hhctrl::ChmArchive::OpenError;
  std::string badSignature = original_;
  badSignature[1] = 'X';
  std::string badVersion = original_;
  badVersion[4] = 9;
  std::string badDirectory = original_;  // the directory's offset (0x48) pointed past the end
  // 0x4D lies five bytes into the offset stored at 0x48, so raising that high byte moves the
  // offset far past the end of any real file.
  badDirectory[0x4D] = 0x7F;
  std::string badItsp = original_;  // the ITSP signature at the directory's offset
  badItsp[0x78] = 'X';
  const struct {
    const char* name;
    fs::path path;
    E error;
  } cases[] = {
      {"missing", folder_ / "nada.chm", E::Missing},
      {"a folder", folder_, E::Damaged},
      {"empty", Copy("vacio.chm", ""), E::Damaged},
      {"text", Copy("texto.chm", "Esto no es un archivo de ayuda.\n"), E::Damaged},
      {"header cut", Copy("cabecera.chm", original_.substr(0, 0x40)), E::Damaged},
      {"directory cut", Copy("directorio.chm", original_.substr(0, 0x200)), E::Damaged},
      {"signature", Copy("firma.chm", badSignature), E::Damaged},
      {"version", Copy("version.chm", badVersion), E::Damaged},
      {"directory offset", Copy("offset.chm", badDirectory), E::Damaged},
      {"directory signature", Copy("itsp.chm", badItsp), E::Damaged},
  };
  // Each case starts from None, so the expected reason must come from Open; a path that exists but
  // is a folder counts as Damaged, not Missing.
  for (const auto& c : cases) {
    E error = E::None;
    EXPECT_FALSE(educa::hhctrl::ChmArchive::Open(c.path.string(), error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

// chmlib hands out zeros for whatever lies past the end of a file cut short. The compressed
// stream runs to the end of the file, so wherever the cut, the file is damaged; never do its
// objects come back as zeros.
TEST_F(DamagedHelpFile, CutCopiesAreDamaged) {
  // Cuts run from inside the directory up to one byte short of the whole file; each reuses the
  // same name, so every pass overwrites the last copy.
  for (const std::size_t cut :
       {std::size_t{0x1100}, std::size_t{4800}, std::size_t{15000}, original_.size() - 3000, original_.size() - 1}) {
    educa::hhctrl::ChmArchive::OpenError error{};
    EXPECT_FALSE(educa::hhctrl::ChmArchive::Open(Copy("cortado.chm", original_.substr(0, cut)).string(), error)) << cut;
    EXPECT_EQ(error, educa::hhctrl::ChmArchive::OpenError::Damaged) << cut;
  }
}

// A help file of 2,000 pages: its directory takes fourteen chunks, and the header's first
// listing chunk is chunk 1, so that chmlib's own enumeration misses every name in chunk 0 (the
// start page, the contents, the index, #SYSTEM). All of them are listed, and every list the
// file holds leads to pages that are there.
TEST(LargeHelpFile, EveryPageOfEveryChunk) {
  // Needs the large sample, whose first listing chunk is chunk 1, so a listing that trusted
  // chmlib's enumeration would lose the names in chunk 0.
  educa::hhctrl::ChmArchive::OpenError error{};
  const auto archive = educa::hhctrl::ChmArchive::Open(LARGE_CHM_PATH, error);
  ASSERT_TRUE(archive) << LARGE_CHM_PATH;
  const auto& names = archive->Paths().Names();
  for (const char* name : {"/a-inicio.htm", "/grande.hhc", "/grande.hhk", "/#SYSTEM", "/#IVB", "/#STRINGS",
                           "/temas/tema0001.htm", "/temas/tema1999.htm"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
  std::size_t pages = 0;
  for (const std::string& name : names) {
    // Contains goes through chmlib, so it confirms chmlib finds by name even the entries its
    // enumeration skips.
    EXPECT_TRUE(archive->Contains(name)) << name;  // chmlib finds each one we list
    // The bool counts as 0 or 1, so this counts the names ending in ".htm".
    pages += name.ends_with(".htm");
  }
  EXPECT_EQ(pages, 2000u);
  // A missing object reads as empty, which the checks below treat as a failure.
  const auto read = [&](const std::string& path) { return archive->Read(path).value_or(std::string()); };
  const educa::hhctrl::SystemInfo info = educa::hhctrl::ParseSystem(AsBytes(read("/#SYSTEM")));
  EXPECT_EQ(archive->Paths().Resolve(info.defaultTopic), "/a-inicio.htm");
  EXPECT_NE(read("/a-inicio.htm").find("Ayuda grande."), std::string::npos);
  // Counts the list's topics that both resolve and read back non-empty, so 2000 means every linked
  // page is present.
  const auto readsAll = [&](const std::vector<educa::hhctrl::SitemapEntry>& list) {
    std::size_t found = 0;
    for (const auto& entry : list) {
      for (const auto& topic : entry.topics) {
        const auto file = archive->Paths().Resolve(topic.local);
        found += file && !read(*file).empty();
      }
    }
    return found;
  };
  EXPECT_EQ(readsAll(educa::hhctrl::ParseSitemap(read(*archive->Paths().Resolve(info.contentsFile)))), 2000u);
  EXPECT_EQ(readsAll(educa::hhctrl::ParseSitemap(read(*archive->Paths().Resolve(info.indexFile)))), 2000u);
  const auto map = educa::hhctrl::ParseContextMap(AsBytes(read("/#IVB")), AsBytes(read("/#STRINGS")));
  // One context number per entry; each must lead to a page that reads back non-empty.
  EXPECT_EQ(map.size(), 1999u);
  for (const auto& entry : map) {
    const auto file = archive->Paths().Resolve(entry.topic);
    EXPECT_TRUE(file && !read(*file).empty()) << entry.context;
  }
}

// Where a help file keeps its directory, to damage it.
struct Directory {
  // Offset of the ITSP header in the file, taken from the header's directoryOffset.
  std::size_t itsp = 0;  // the ITSP header
  std::size_t chunkLength = 0;
  std::size_t chunks = 0;
  // Chunk n starts 0x54 bytes past the ITSP start plus n whole chunks; with chunkLength 0x1000,
  // chunk 2 is at itsp + 0x54 + 0x2000.
  std::size_t Chunk(std::size_t n) const { return itsp + 0x54 + n * chunkLength; }
};

// Reads chunkLength from the four bytes at itsp + 0x10 and counts the chunks that fit after the
// first 0x54 bytes; a directory of 0x54 + 14 × chunkLength bytes gives 14.
Directory DirectoryOf(const std::string& file) {
  const auto layout = educa::hhctrl::ReadItsfHeader(AsBytes(file), file.size());
  Directory d;
  d.itsp = static_cast<std::size_t>(layout->directoryOffset);
  std::memcpy(&d.chunkLength, file.data() + d.itsp + 0x10, 4);
  d.chunks = (static_cast<std::size_t>(layout->directoryLength) - 0x54) / d.chunkLength;
  return d;
}

// Writes least significant byte first: 0x10000 becomes the bytes 00 00 01 00.
void PutDword(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// Where chmlib would loop for ever or read past what it holds, the file is damaged, before
// chmlib ever sees it.
TEST_F(DamagedHelpFile, DirectoriesThatLoopOrOverrun) {
  const std::string large = ReadFile(LARGE_CHM_PATH);
  const Directory small = DirectoryOf(original_);
  const Directory big = DirectoryOf(large);
  // One chunk in the sample and fourteen in the large file, the layouts the cases below are built
  // for.
  ASSERT_EQ(small.chunks, 1u);
  ASSERT_EQ(big.chunks, 14u);
  // Chunk 13, the last, must be the index chunk, whose entries the cases below rewrite.
  const std::size_t root = big.Chunk(13);  // the index chunk (PMGI)
  ASSERT_EQ(large.substr(root, 4), "PMGI");
  // The index chunk's first entry: name length, name, chunk number (one byte here).
  const std::size_t firstChild = root + 8 + 1 + static_cast<std::uint8_t>(large[root + 8]);
  // Below 0x80 the chunk number is a single byte, so the cases can overwrite it whole.
  ASSERT_LT(static_cast<std::uint8_t>(large[firstChild]), 0x80);

  // Takes the file by value, so each case damages its own copy and leaves original_ and large
  // unchanged.
  const auto changed = [](std::string bytes, const std::function<void(std::string&)>& change) {
    change(bytes);
    return bytes;
  };
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a listing chunk naming itself as the next",
       changed(original_, [&](std::string& b) { PutDword(b, small.Chunk(0) + 0x10, 0); })},
      {"the last listing chunk naming the first as the next",
       changed(large, [&](std::string& b) { PutDword(b, big.Chunk(12) + 0x10, 1); })},
      {"a next chunk outside the directory",
       changed(large, [&](std::string& b) { PutDword(b, big.Chunk(3) + 0x10, 14); })},
      {"the index naming itself", changed(large, [&](std::string& b) { b[firstChild] = 13; })},
      {"the index naming a chunk outside the directory", changed(large, [&](std::string& b) { b[firstChild] = 100; })},
      {"the index root outside the directory",
       changed(large, [&](std::string& b) { PutDword(b, big.itsp + 0x1C, 14); })},
      {"the first listing chunk outside the directory",
       changed(original_, [&](std::string& b) { PutDword(b, small.itsp + 0x20, 7); })},
      {"entries running past the chunk's end",  // chmlib reads on past its buffer
       changed(original_,
               [&](std::string& b) {
                 // The chunk's free-space count sits at offset 4 of the chunk.
                 std::uint32_t freeSpace = 0;
                 std::memcpy(&freeSpace, b.data() + small.Chunk(0) + 4, 4);
                 const std::size_t end = small.Chunk(0) + small.chunkLength;
                 // Fills the unused tail with bytes that have the high bit set, then sets free
                 // space to zero, so the entries appear to fill the chunk and the last one never
                 // ends inside it.
                 for (std::size_t i = end - freeSpace; i < end; ++i) b[i] = '\x80';
                 PutDword(b, small.Chunk(0) + 4, 0);
               })},
      {"free space larger than the chunk",
       changed(original_, [&](std::string& b) { PutDword(b, small.Chunk(0) + 4, 0x10000); })},
  };
  // Every case must fail with Damaged, before chmlib is handed the copy.
  for (const auto& c : cases) {
    educa::hhctrl::ChmArchive::OpenError error{};
    EXPECT_FALSE(educa::hhctrl::ChmArchive::Open(Copy("bucle.chm", c.bytes).string(), error)) << c.name;
    EXPECT_EQ(error, educa::hhctrl::ChmArchive::OpenError::Damaged) << c.name;
  }
  // The unchanged files open.
  educa::hhctrl::ChmArchive::OpenError error{};
  // The large file unchanged, written the same way, still opens, so each failure above comes from
  // its change alone.
  EXPECT_TRUE(educa::hhctrl::ChmArchive::Open(Copy("grande.chm", large).string(), error));
}

// chmlib copies each compressed block, as long as the reset table says, into a buffer of 32 KiB
// and 6 KiB more, and takes the blocks' count and size from it unchecked.
TEST_F(DamagedHelpFile, ResetTablesChmlibWouldOverrun) {
  const auto layout = educa::hhctrl::ReadItsfHeader(AsBytes(original_), original_.size());
  const Directory d = DirectoryOf(original_);
  const auto entries = educa::hhctrl::ParseDirectory(
      AsBytes(original_.substr(d.itsp, static_cast<std::size_t>(layout->directoryLength))));
  const auto table = std::find_if(entries.begin(), entries.end(),
                                  [](const auto& e) { return e.name == educa::hhctrl::kLzxResetTable; });
  ASSERT_NE(table, entries.end());
  // The reset table's position in the file: contentOffset plus the object's start, as in the
  // directory test.
  const std::size_t at = static_cast<std::size_t>(layout->contentOffset + table->start);
  std::uint32_t blocks = 0;
  // The block count sits four bytes into the table; the cases below rely on at least one block.
  std::memcpy(&blocks, original_.data() + at + 4, 4);
  ASSERT_GE(blocks, 1u);
  const struct {
    const char* name;
    std::size_t offset;  // within the table
    std::uint32_t value;
  } cases[] = {
      {"compressed length past the last block's room", 0x18, 0x7FFFFFFF},
      {"block length other than 32 KiB", 0x20, 0x10000},
      {"no blocks", 4, 0},
      {"a block that starts before the one before it", 0x28 + 8 * (blocks - 1), 0xFFFFFFF0},
      {"fewer blocks than the objects take", 4, 1},
  };
  for (const auto& c : cases) {
    std::string bytes = original_;
    PutDword(bytes, at + c.offset, c.value);
    // With a single block, writing a count of 1 changes nothing and the copy would still open, so
    // the case is skipped.
    if (c.offset == 4 && c.value == 1 && blocks == 1) continue;  // the sample fits in one block
    educa::hhctrl::ChmArchive::OpenError error{};
    EXPECT_FALSE(educa::hhctrl::ChmArchive::Open(Copy("tabla.chm", bytes).string(), error)) << c.name;
    EXPECT_EQ(error, educa::hhctrl::ChmArchive::OpenError::Damaged) << c.name;
  }
}

}  // namespace
