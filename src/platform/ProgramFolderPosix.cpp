// SPDX-License-Identifier: GPL-3.0-or-later
// Where the running program lies, on POSIX.
#include "platform/ProgramFolder.h"

#include <filesystem>
#include <system_error>

#include <sys/auxv.h>

namespace educa::platform {

namespace {

// The folder part of `file`, up to and including the last separator.
std::string FolderOf(const std::string& file) {
  const auto slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace

std::string ProgramFile() {
  // The path the program was started by, as its starter gave it to the system (a link to the
  // program stays a link, so that a link in a school's folder reads that folder's tables),
  // made absolute against the folder it was started in.
  static const std::string file = [] {
    std::error_code error;
    const auto* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    std::filesystem::path path = started != nullptr ? started : "";
    if (path.empty()) return InstalledProgramFile();
    if (path.is_relative()) path = std::filesystem::current_path(error) / path;
    return error ? InstalledProgramFile() : path.lexically_normal().string();
  }();
  return file;
}

std::string ProgramFolder() { return FolderOf(ProgramFile()); }

std::string InstalledProgramFile() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

std::string InstalledProgramFolder() { return FolderOf(InstalledProgramFile()); }

}  // namespace educa::platform
