// SPDX-License-Identifier: GPL-3.0-or-later
// Paths on Windows are used as they stand: drive letters and file names are the system's own.
#include "platform/DrivePath.h"

#include "base/Ascii.h"

namespace educa::platform {

std::string DriveFolder(char letter) { return std::string(1, educa::AsciiLower(letter)) + ":\\"; }

std::string MapDrivePath(std::string_view path) { return std::string(path); }

std::string DescribeDrivePath(std::string_view path) {
  std::string described(path);
  if (described.size() >= 2 && described[1] == ':') described[0] = educa::AsciiUpper(described[0]);
  return described;
}

std::string ResolveFile(std::string_view folder, std::string_view name) {
  // The system matches names without regard to case by itself.
  std::string path(folder);
  if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':') path += '\\';
  path += name;
  return path;
}

std::size_t FileNameStart(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

}  // namespace educa::platform
