// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the files inside a compiled help file, and how a topic name finds one of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace educa::hhctrl {

// A topic name as a path inside the archive: '\' as '/', a leading '/', "." and ".." folded,
// no "#fragment" or "?query". "" when nothing is left.
std::string NormalizeTopicPath(std::string_view topic);

class ArchivePaths {
 public:
  ArchivePaths() = default;
  // The archive's object names as chmlib lists them ("/inicio.htm", "/imagenes/", "/#SYSTEM").
  explicit ArchivePaths(std::vector<std::string> names);

  const std::vector<std::string>& Names() const { return names_; }

  // The archive's file that a topic name means: the same path; else the same path without
  // regard to case; else the longest ending of the path, in whole components, that names a
  // file (compilers may store the topic with the folder they built in in front).
  // A topic that names no file as written is tried with its %-escapes decoded.
  std::optional<std::string> Resolve(std::string_view topic) const;

  // The first file (in the archive's order) whose name ends with the extension, any case.
  std::optional<std::string> FirstWithExtension(std::string_view extension) const;

 private:
  std::optional<std::string> ResolvePath(const std::string& path) const;

  std::vector<std::string> names_;
  std::unordered_map<std::string, std::size_t> exact_;    // name -> first index
  std::unordered_map<std::string, std::size_t> lowered_;  // lowered name -> first index
};

}  // namespace educa::hhctrl
