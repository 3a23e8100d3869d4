// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the whole export over a school one of whose six tables is the input.
//
// The first byte picks the table (its value modulo 6, in document order); the rest is that
// table's file. The other five come from the small test school. The document is built and
// written to memory; only crashes count, errors are the expected answer to damaged tables.
#include "export/ExportRun.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A copy of the test school in a folder of this process, made once and removed when the
// process ends (a run that crashes leaves it, beside the input that made it crash).
class SchoolCopy {
 public:
  SchoolCopy() : folder_(fs::temp_directory_path() / ("educa-fuzz-export-" + std::to_string(::getpid()))) {
    fs::remove_all(folder_);
    fs::copy(fs::path(SCHOOL_FIXTURES) / "base", folder_, fs::copy_options::recursive);
  }
  ~SchoolCopy() {
    std::error_code ignored;  // nothing to report to at exit; the folder is ours alone
    fs::remove_all(folder_, ignored);
  }
  SchoolCopy(const SchoolCopy&) = delete;
  SchoolCopy& operator=(const SchoolCopy&) = delete;
  const fs::path& Folder() const { return folder_; }

 private:
  fs::path folder_;
};

const fs::path& School() {
  static const SchoolCopy copy;
  return copy.Folder();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static constexpr const char* kFiles[] = {"Asig.DBF", "NOMASG.DBF", "PROF.DBF",
                                           "GRUP.DBF", "AULA.DBF",   "drive_c/ptemp/SOLUC.DBF"};
  const fs::path& school = School();
  const fs::path target = school / kFiles[data[0] % 6];
  const fs::path saved = school / "saved.DBF";
  fs::copy_file(target, saved, fs::copy_options::overwrite_existing);
  if (std::FILE* file = std::fopen(target.c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
  }
  try {
    educa::StoredTables tables;
    tables.soluc.SetDatabaseName((school / "drive_c" / "ptemp").string());
    std::string bytes;
    educa::exchange::StringOutput output(bytes);
    educa::WriteExchangeDocument(tables.Tables(), school.string() + "/", "fecha", output);
  } catch (const std::exception&) {
  }
  fs::copy_file(saved, target, fs::copy_options::overwrite_existing);
  return 0;
}
