// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the exchange document: real files in a real folder, each file read back by pugixml.
#include "export/DocumentOutput.h"
#include "export/ExchangeDocument.h"
#include "support/ExpectMessage.h"

#include "base/ErrorText.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

namespace fs = std::filesystem;
using educa::exchange::ExchangeDocument;
using educa::exchange::SaveError;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.flush()) << path;
}

std::string Expected(const std::string& path, int error) {
  return "No se puede escribir el archivo " + path + ": " + educa::SystemErrorText(error);
}

// The values the sample rows carry, and what a parser gives back for each.
const std::pair<std::string, std::string> kValues[] = {
    {"Educación Física", "Educación Física"},
    {"José Ángel Martínez Ibáñez", "José Ángel Martínez Ibáñez"},
    {"C1: \xC2\x80\xC2\x85\xC2\x9F", "C1: \xC2\x80\xC2\x85\xC2\x9F"},
    {"<a href=\"x\">&amp;</a>", "<a href=\"x\">&amp;</a>"},
    {"línea 1\r\nlínea 2\tfin ", "línea 1\r\nlínea 2\tfin "},
    {std::string("NUL\0BEL\aFF\xEF\xBF\xBF", 13),
     "NUL\xEF\xBF\xBD"
     "BEL\xEF\xBF\xBD"
     "FF\xEF\xBF\xBD"},
    {"Windows-1252 \xE9 sin convertir", "Windows-1252 \xEF\xBF\xBD sin convertir"},
    {"", ""},
};

// One row of `attributes`, formed as the export forms its rows.
void WriteRow(ExchangeDocument& document, const std::vector<std::pair<std::string, std::string>>& attributes) {
  char* at = document.BeginRow(0);
  for (const auto& [name, value] : attributes) {
    at = document.Reserve(at, name.size() + 3);
    *at++ = ' ';
    at = std::copy(name.begin(), name.end(), at);
    *at++ = '=';
    *at++ = '"';
    at = document.PutEscaped(at, value);
    at = document.Reserve(at, 1);
    *at++ = '"';
  }
  document.EndRow(at);
}

// The value of attribute V`v` in row `i` of the sample: `big`, when there is one, in the first.
std::string SampleValue(std::size_t i, std::size_t v, const std::string& big, bool readBack) {
  if (i == 0 && v == 0 && !big.empty()) return big;
  const auto& value = kValues[(i + v) % std::size(kValues)];
  return readBack ? value.second : value.first;
}

// A small document with `rows` rows of every kind of value (`big` too, when not empty), written
// to `output`.
void WriteSample(educa::exchange::DocumentOutput& output, std::size_t rows = 3, const std::string& big = "") {
  ExchangeDocument document(output);
  document.BeginDocument("PLENHORA", "07/03/2026 9:05:00", "HORARIOS");
  document.BeginSection("PROFT", "PROFF");
  for (std::size_t i = 0; i < rows; ++i) {
    std::vector<std::pair<std::string, std::string>> attributes = {{"ID", std::to_string(i + 1)}};
    for (std::size_t v = 0; v < std::size(kValues); ++v) {
      attributes.emplace_back("V" + std::to_string(v), SampleValue(i, v, big, false));
    }
    WriteRow(document, attributes);
  }
  document.EndSection();
  document.BeginSection("AULAT", "AULAF");
  document.EndSection();
  document.EndDocument();
}

std::string SampleBytes(std::size_t rows = 3, const std::string& big = "") {
  std::string bytes;
  educa::exchange::StringOutput output(bytes);
  WriteSample(output, rows, big);
  return bytes;
}

// The sample saved to `path`: written, then committed.
void Save(const std::string& path, std::size_t rows = 3, const std::string& big = "") {
  educa::exchange::DocumentFile file(path);
  WriteSample(file, rows, big);
  file.Commit();
}

// Checks a saved sample against the bytes the sample gives and, through pugixml, against the
// values.
void ExpectSample(const fs::path& file, std::size_t rows, const std::string& big = "") {
  EXPECT_TRUE(ReadFile(file) == SampleBytes(rows, big)) << file;
  pugi::xml_document parsed;
  const pugi::xml_parse_result result = parsed.load_file(file.c_str());
  ASSERT_TRUE(result) << result.description();
  const pugi::xml_node root = parsed.child("SERVICIO");
  std::size_t i = 0;
  for (const pugi::xml_node row : root.child("PROFT").children("PROFF")) {
    std::vector<std::string> names;
    for (const pugi::xml_attribute attribute : row.attributes()) names.emplace_back(attribute.name());
    ASSERT_EQ(names.size(), std::size(kValues) + 1);
    EXPECT_EQ(names.front(), "ID");
    EXPECT_EQ(row.attribute("ID").as_ullong(), i + 1);
    for (std::size_t v = 0; v < std::size(kValues); ++v) {
      EXPECT_EQ(names[v + 1], "V" + std::to_string(v));
      ASSERT_EQ(row.attribute(names[v + 1].c_str()).value(), SampleValue(i, v, big, true)) << "row " << i;
    }
    ++i;
  }
  EXPECT_EQ(i, rows);
  EXPECT_TRUE(root.child("AULAT") && !root.child("AULAT").first_child());
}

bool RunningAsRoot() { return ::geteuid() == 0; }

class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

// A folder of its own for each test, removed afterwards.
class ExchangeSave : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::path(testing::TempDir()) / "exchange-save-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr) << std::strerror(errno);
    folder_ = name;
  }
  void TearDown() override {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder_, ignored)) {
      if (entry.is_directory(ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder_, ignored);
  }

  // The names in a folder, to see that no temporary file is left behind.
  // Every file under the folder, with its bytes.
  static std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_symlink() && entry.is_regular_file()) files[entry.path().string()] = ReadFile(entry.path());
    }
    return files;
  }

  static std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }

  fs::path folder_;
};

TEST_F(ExchangeSave, WritesTheDocumentWithTheModeOfANewFile) {
  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
    const fs::path file = folder_ / ("horario-" + std::to_string(mask) + ".xml");
    {
      const Umask umask(mask);
      Save(file.string());
    }
    ExpectSample(file, 3);
    struct stat status;
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
  }
  EXPECT_EQ(Entries(folder_), (std::set<std::string>{"horario-18.xml", "horario-23.xml", "horario-63.xml"}));
}

TEST_F(ExchangeSave, ReplacesAnExistingFileWholeKeepingItsMode) {
  const fs::path file = folder_ / "horario.xml";
  WriteFile(file, std::string(200000, 'x'));
  ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
  Save(file.string());
  ExpectSample(file, 3);
  struct stat status;
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0604u);
  EXPECT_EQ(Entries(folder_), (std::set<std::string>{"horario.xml"}));
}

TEST_F(ExchangeSave, RelativePathInTheWorkingFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(folder_);
  EXPECT_NO_THROW(Save("horario.xml"));
  fs::current_path(before);
  ExpectSample(folder_ / "horario.xml", 3);
  EXPECT_EQ(Entries(folder_), (std::set<std::string>{"horario.xml"}));
}

// Saves that fail: each prepares the folder and gives the path to save to.
struct FailureCase {
  const char* label;
  std::function<std::string(const fs::path&)> prepare;  // gives the path to save to
  int error;
};
const FailureCase kFailureCases[] = {
    {"missing folder", [](const fs::path& folder) { return (folder / "no-existe" / "horario.xml").string(); }, ENOENT},
    {"target is a folder",
     [](const fs::path& folder) {
       fs::create_directory(folder / "horario.xml");
       WriteFile(folder / "horario.xml" / "dentro", "kept");
       return (folder / "horario.xml").string();
     },
     EISDIR},
    {"a file where the folder should be",
     [](const fs::path& folder) {
       WriteFile(folder / "carpeta", "kept");
       return (folder / "carpeta" / "horario.xml").string();
     },
     ENOTDIR},
    {"symbolic links in a loop",
     [](const fs::path& folder) {
       fs::create_symlink("b.xml", folder / "a.xml");
       fs::create_symlink("a.xml", folder / "b.xml");
       return (folder / "a.xml").string();
     },
     ELOOP},
    {"empty path", [](const fs::path&) { return std::string(); }, ENOENT},
    // Refused even where the user could write it (root), as the read-only attribute makes a
    // file on Windows.
    {"a read-only file",
     [](const fs::path& folder) {
       WriteFile(folder / "horario.xml", "old");
       ::chmod((folder / "horario.xml").c_str(), 0444);
       return (folder / "horario.xml").string();
     },
     EACCES},
};

// A failure names the path and the system's reason and leaves the folder as it was.
TEST_F(ExchangeSave, FailuresLeaveEverythingAsItWas) {
  for (const FailureCase& c : kFailureCases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    const std::string path = c.prepare(folder_);
    const auto before = Entries(folder_);
    const auto contents = Contents(folder_);
    try {
      // The failure is kept until the document is committed.
      educa::exchange::DocumentFile file(path);
      EXPECT_NO_THROW(WriteSample(file));
      file.Commit();
      ADD_FAILURE() << "saved";
    } catch (const SaveError& error) {
      EXPECT_EQ(std::string(error.what()), Expected(path, c.error));
      EXPECT_EQ(error.Path(), path);
      EXPECT_EQ(error.SystemError(), c.error);
    }
    EXPECT_EQ(Entries(folder_), before);
    EXPECT_EQ(Contents(folder_), contents);
  }
}

// A file that may be written, in a folder that takes no new file: never rewritten in place
// (a process ended half-way would leave new bytes before old ones); refused, and left alone.
TEST_F(ExchangeSave, FolderThatTakesNoNewFileKeepsItsFile) {
  if (RunningAsRoot()) GTEST_SKIP() << "running as root: permission bits do not stop root from writing";
  const fs::path file = folder_ / "horario.xml";
  WriteFile(file, "old");
  ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
  EXPECT_THROW_MSG(Save(file.string()), SaveError,
                   "No se puede escribir el archivo " + file.string() +
                       ": su carpeta no admite archivos nuevos (Permiso denegado) y el documento solo se guarda en "
                       "un archivo nuevo, que luego ocupa el lugar del anterior. El archivo no ha cambiado.");
  EXPECT_EQ(ReadFile(file), "old");
  EXPECT_EQ(Entries(folder_), (std::set<std::string>{"horario.xml"}));
}

// A write that fails half-way (here: past the largest file the process may write, as a full
// disk would) leaves the existing file as it was; the temporary file goes at once, and Commit
// reports the failure.
TEST_F(ExchangeSave, FailedWriteKeepsTheExistingFile) {
  const fs::path file = folder_ / "horario.xml";
  WriteFile(file, "old");
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  rlimit small = limit;
  small.rlim_cur = 1u << 20;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  {
    educa::exchange::DocumentFile document(file.string());
    WriteSample(document, 20000);  // several megabytes
    EXPECT_EQ(Entries(folder_), (std::set<std::string>{"horario.xml"}));
    EXPECT_THROW_MSG(document.Commit(), SaveError, Expected(file.string(), EFBIG));
  }
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(ReadFile(file), "old");
  EXPECT_EQ(Entries(folder_), (std::set<std::string>{"horario.xml"}));
}

// A document given up before Commit (the run failed in a table) leaves the file as it was and
// no temporary file, however much of it was written. The temporary file has no name meanwhile,
// so that not even a kill can leave it.
TEST_F(ExchangeSave, NotCommittedLeavesEverythingAsItWas) {
  const fs::path file = folder_ / "horario.xml";
  WriteFile(file, "old");
  for (const std::size_t rows : {std::size_t{0}, std::size_t{3}, std::size_t{20000}}) {
    {
      educa::exchange::DocumentFile document(file.string());
      if (rows > 0) WriteSample(document, rows);
      EXPECT_EQ(Entries(folder_), (std::set<std::string>{"horario.xml"}));
    }
    EXPECT_EQ(ReadFile(file), "old");
    EXPECT_EQ(Entries(folder_), (std::set<std::string>{"horario.xml"}));
  }
}

// What a process killed while its temporary file had a name left (in the moment of the rename,
// or where the file system cannot make an unnamed file) goes with the next save of the same
// document; a temporary file that a living save holds, and every file that is not ours, stay.
TEST_F(ExchangeSave, NextSaveRemovesTheTemporaryFilesKilledSavesLeft) {
  const fs::path file = folder_ / "horario.xml";
  WriteFile(file, "old");
  const std::set<std::string> kept = {
      ".horario.xml.backup",             // the user's
      ".horario.xml.a1B2c3.educa-tmp2",  // not our ending
      ".horario.xml.a1B2c.educa-tmp",    // five letters, not six
      ".otro.xml.a1B2c3.educa-tmp",      // another document's
      ".horario.xml.Zz9Zz9.educa-tmp",   // held by a living save (below)
      ".horario.xml.dir123.educa-tmp",   // a folder
  };
  for (const std::string& name : kept) WriteFile(folder_ / name, "kept");
  fs::remove(folder_ / ".horario.xml.dir123.educa-tmp");
  fs::create_directory(folder_ / ".horario.xml.dir123.educa-tmp");
  WriteFile(folder_ / ".horario.xml.q8W7e6.educa-tmp", "left by a killed save");
  const int held = ::open((folder_ / ".horario.xml.Zz9Zz9.educa-tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  Save(file.string());
  ::close(held);
  ExpectSample(file, 3);
  std::set<std::string> expected = kept;
  expected.insert("horario.xml");
  EXPECT_EQ(Entries(folder_), expected);
}

// The document's name names a new file: its other hard links keep the old document, as they do
// after `sed -i`.
TEST_F(ExchangeSave, OtherHardLinksKeepTheOldDocument) {
  const fs::path file = folder_ / "horario.xml";
  WriteFile(file, "old");
  fs::create_hard_link(file, folder_ / "copia.xml");
  Save(file.string());
  ExpectSample(file, 3);
  EXPECT_EQ(ReadFile(folder_ / "copia.xml"), "old");
  EXPECT_EQ(fs::hard_link_count(file), 1u);
}

TEST_F(ExchangeSave, DeviceIsWrittenIntoNotReplaced) {
  EXPECT_NO_THROW(Save("/dev/null"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_THROW_MSG(Save("/dev/full"), SaveError, Expected("/dev/full", ENOSPC));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// A symbolic link stays a link; the file it points to is replaced, or created when missing.
TEST_F(ExchangeSave, SymbolicLinkReplacesTheFileItPointsTo) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> links;  // name, where it points ("@": absolute)
    const char* file;                                        // the file written
  };
  const Case cases[] = {
      {"relative", {{"horario.xml", "datos/real.xml"}}, "datos/real.xml"},
      {"absolute", {{"horario.xml", "@datos/real.xml"}}, "datos/real.xml"},
      {"chained", {{"horario.xml", "enlace.xml"}, {"enlace.xml", "datos/real.xml"}}, "datos/real.xml"},
      {"dangling", {{"horario.xml", "datos/nuevo.xml"}}, "datos/nuevo.xml"},
  };
  const Umask umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path base = folder_ / c.label;
    fs::create_directories(base / "datos");
    WriteFile(base / "datos" / "real.xml", "old");
    ASSERT_EQ(::chmod((base / "datos" / "real.xml").c_str(), 0640), 0);
    std::set<std::string> entries{"datos"};
    for (const auto& [name, points] : c.links) {
      fs::create_symlink(points[0] == '@' ? (base / points.substr(1)).string() : points, base / name);
      entries.insert(name);
    }
    Save((base / "horario.xml").string());
    EXPECT_TRUE(fs::is_symlink(base / "horario.xml"));
    ExpectSample(base / c.file, 3);
    EXPECT_EQ(Entries(base), entries);
    const bool created = std::string(c.file) == "datos/nuevo.xml";
    EXPECT_EQ(Entries(base / "datos"),
              created ? (std::set<std::string>{"nuevo.xml", "real.xml"}) : (std::set<std::string>{"real.xml"}));
    if (created) {
      EXPECT_EQ(ReadFile(base / "datos" / "real.xml"), "old");
    }
    struct stat status;
    ASSERT_EQ(::stat((base / c.file).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, created ? 0644u : 0640u);
  }
}

TEST_F(ExchangeSave, ManyRowsAndAMegabyteValue) {
  std::string big;
  while (big.size() < (1u << 20)) big += "Matemáticas & \"Física\" <1º> ";
  const fs::path file = folder_ / "horario.xml";
  Save(file.string(), 200000, big);
  ExpectSample(file, 200000, big);
  EXPECT_EQ(Entries(folder_), (std::set<std::string>{"horario.xml"}));
}

}  // namespace
