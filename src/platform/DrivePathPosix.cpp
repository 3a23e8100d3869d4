// SPDX-License-Identifier: GPL-3.0-or-later
// Windows paths on a POSIX system: drive letters, backslashes and file names that ignore case.
#include "platform/DrivePath.h"

#include "base/Ascii.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace educa::platform {

namespace {

namespace fs = std::filesystem;

// An unset variable and one set to an empty value both give an empty string, and every caller in
// this file treats empty as unset.
std::string Environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::string(value) : std::string();
}

// The entry of `folder` whose name equals `name` without regard to case, if any.
std::string MatchEntry(const fs::path& folder, std::string_view name) {
  // The error_code overloads never throw: a folder that cannot be read ends the loop and yields an
  // empty result.
  std::error_code error;
  // An exact spelling is tried first, so the folder is listed only when it is absent.
  if (fs::exists(folder / std::string(name), error)) return std::string(name);
  std::string best;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string entry = it->path().filename().string();
    // When several entries differ only in case, the least in byte order wins, whatever order the
    // folder lists them in: for "Data" and "DATA", "DATA" is chosen because 'A' sorts before 'a'.
    if (educa::EqualIgnoringAsciiCase(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  return best;
}

}  // namespace

// For 'c' with EDUCA_DRIVE_C unset and WINEPREFIX=/p the result is "/p/drive_c"; with HOME unset
// as well, it would be "/.wine/drive_c".
std::string DriveFolder(char letter) {
  const char lower = educa::AsciiLower(letter);
  const char upper = educa::AsciiUpper(letter);
  if (std::string own = Environment(std::string("EDUCA_DRIVE_") + upper); !own.empty()) return own;
  const std::string drive = std::string("drive_") + lower;
  if (std::string prefix = Environment("WINEPREFIX"); !prefix.empty()) return prefix + "/" + drive;
  return Environment("HOME") + "/.wine/" + drive;
}

std::string MapDrivePath(std::string_view path) {
  std::string mapped;
  const bool drive =
      path.size() >= 2 && path[1] == ':' && ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
  if (drive) {
    mapped = DriveFolder(path[0]);
    path.remove_prefix(2);
    // "c:ptemp" becomes the drive folder + "/ptemp", while "c:\ptemp" gets its slash from the
    // backslash turned over below.
    if (!path.empty() && path.front() != '\\' && path.front() != '/') mapped += '/';
  }
  for (const char c : path) mapped += c == '\\' ? '/' : c;
  return mapped;
}

std::string DescribeDrivePath(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return std::string(path);
  std::string rest;  // the path on the drive, with slashes
  for (const char c : path.substr(2)) rest += c == '\\' ? '/' : c;
  // An empty rest stays empty, so "c:" describes the drive folders themselves.
  if (!rest.empty() && rest.front() != '/') rest.insert(0, 1, '/');
  const char lower = educa::AsciiLower(path[0]);
  const char upper = educa::AsciiUpper(path[0]);
  return std::string(path) + ": $EDUCA_DRIVE_" + upper + rest + ", si no $WINEPREFIX/drive_" + lower + rest +
         ", si no ~/.wine/drive_" + lower + rest;
}

std::string ResolveFile(std::string_view folder, std::string_view name) {
  std::string written = MapDrivePath(folder);
  if (!written.empty() && written.back() != '/') written += '/';
  written += name;

  // Walk the components, each matched without regard to case.
  fs::path resolved = written.starts_with('/') ? fs::path("/") : fs::path();
  std::string_view rest(written);
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      resolved /= "..";
      continue;
    }
    const std::string match = MatchEntry(resolved.empty() ? fs::path(".") : resolved, component);
    // Nothing partly resolved is returned: one unmatched component gives back the whole written
    // path.
    if (match.empty()) return written;
    resolved /= match;
  }
  return resolved.string();
}

std::size_t FileNameStart(std::string_view path) {
  // Only "/" separates here, so a backslash stays part of the file name.
  const std::size_t separator = path.find_last_of("/");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

}  // namespace educa::platform
