// SPDX-License-Identifier: GPL-3.0-or-later
// A compiled help file opened through chmlib: its list of files and their contents, read with
// sizes capped and only the bytes chmlib says it delivered.
#pragma once

#include "hhctrl/ArchivePaths.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct chmFile;

namespace educa::hhctrl {

class ChmArchive {
 public:
  enum class OpenError { None, Missing, Unreadable, Damaged };

  // The largest object read: past it the file is taken as damaged.
  static constexpr std::uint64_t kMaxObjectSize = 64u << 20;

  // Opens the file; on failure returns null and says why.
  static std::unique_ptr<ChmArchive> Open(const std::string& path, OpenError& error);

  ~ChmArchive();
  ChmArchive(const ChmArchive&) = delete;
  ChmArchive& operator=(const ChmArchive&) = delete;

  const ArchivePaths& Paths() const { return paths_; }

  // The whole object at the archive path ("/inicio.htm"), or nothing when there is no such
  // object, it is too large, or fewer bytes come back than it declares (a damaged file).
  std::optional<std::string> Read(std::string_view path) const;

  // Whether the path is one of the archive's objects.
  bool Contains(std::string_view path) const;

 private:
  explicit ChmArchive(chmFile* file);

  chmFile* file_;
  ArchivePaths paths_;
};

}  // namespace educa::hhctrl
