// SPDX-License-Identifier: GPL-3.0-or-later
#include "hhctrl/ArchivePaths.h"

#include "base/Ascii.h"

namespace educa::hhctrl {

namespace {

// Files the pages can name: not folders, not the archive's own objects ("/#SYSTEM",
// "/$WWKeywordLinks/...", "::DataSpace/...").
bool IsContentFile(std::string_view name) {
  // A content name starts with '/' and does not end with '/'. Names like "::DataSpace/..." fail
  // the first test.
  if (name.empty() || name.back() == '/' || name.front() != '/') return false;
  return name.size() < 2 || (name[1] != '#' && name[1] != '$');
}

// A path with '\' as '/', a leading '/', "." and ".." folded.
std::string FoldPath(std::string_view topic) {
  std::vector<std::string_view> parts;
  std::string unified(topic);
  for (char& c : unified) {
    // This makes Windows-style links such as "sub\a.htm" fold like "sub/a.htm".
    if (c == '\\') c = '/';
  }
  std::string_view rest(unified);
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // This skips the empty parts that "//" or a leading or trailing slash leave.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." at the root is dropped rather than kept, so "/../a.htm" folds to "/a.htm".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  // The result is "" when no part remains, as for "." or "/".
  std::string path;
  for (const std::string_view part : parts) {
    path += '/';
    path += part;
  }
  return path;
}

std::string PercentDecoded(std::string_view text) {
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits. "%2" and "%zz" are kept literally.
    if (text[i] == '%' && text.size() - i >= 3 && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

}  // namespace

// The query or fragment is cut before folding. For example, "sub\..\a.htm#x" becomes "/a.htm".
std::string NormalizeTopicPath(std::string_view topic) { return FoldPath(topic.substr(0, topic.find_first_of("#?"))); }

ArchivePaths::ArchivePaths(std::vector<std::string> names) : names_(std::move(names)) {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    // Only content files are indexed. emplace keeps the first index, so among names equal when
    // lowered, the first in the list wins.
    if (!IsContentFile(names_[i])) continue;
    exact_.emplace(names_[i], i);
    lowered_.emplace(educa::AsciiLowered(names_[i]), i);
  }
}

std::optional<std::string> ArchivePaths::Resolve(std::string_view topic) const {
  // The raw text is tried first, so a name that really contains '%' still resolves.
  if (auto found = ResolvePath(NormalizeTopicPath(topic))) return found;
  // Links written as URLs: "mi%20tema.htm" names "/mi tema.htm". The "#" and "?" that cut the
  // topic are those written as such, not those an escape stands for.
  const std::size_t cut = topic.find_first_of("#?");
  const std::string_view name = topic.substr(0, cut);
  // Without escapes, decoding would change nothing and the first attempt already failed.
  if (name.find('%') == std::string_view::npos) return std::nullopt;
  return ResolvePath(FoldPath(PercentDecoded(name)));
}

std::optional<std::string> ArchivePaths::ResolvePath(const std::string& path) const {
  // An empty folded path names no file.
  if (path.empty()) return std::nullopt;
  // An exact match wins over a case-insensitive one.
  if (const auto found = exact_.find(path); found != exact_.end()) return names_[found->second];
  const std::string lowered = educa::AsciiLowered(path);
  if (const auto found = lowered_.find(lowered); found != lowered_.end()) return names_[found->second];
  // Shorter and shorter endings: "/a/b/c.htm" tries "/b/c.htm", then "/c.htm".
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string ending = path.substr(slash);
    if (const auto found = exact_.find(ending); found != exact_.end()) return names_[found->second];
    if (const auto found = lowered_.find(lowered.substr(slash)); found != lowered_.end()) {
      return names_[found->second];
    }
  }
  return std::nullopt;
}

std::optional<std::string> ArchivePaths::FirstWithExtension(std::string_view extension) const {
  for (const std::string& name : names_) {
    // The name must be longer than the extension, and the comparison ignores ASCII case. For
    // example, ".HHC" matches "/toc.hhc". The first match in stored order is returned.
    if (IsContentFile(name) && name.size() > extension.size() &&
        educa::EqualIgnoringAsciiCase(std::string_view(name).substr(name.size() - extension.size()), extension)) {
      return name;
    }
  }
  return std::nullopt;
}

}  // namespace educa::hhctrl
