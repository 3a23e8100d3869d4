// SPDX-License-Identifier: GPL-3.0-or-later
// Updating one key of a Windows ini file, keeping every other byte of it.
#include "platform/PrivateProfile.h"

#include "base/Ascii.h"
#include "base/ErrorText.h"
#include "base/Utf16.h"
#include "platform/FileReplacement.h"
#include "platform/PrivateProfileLock.h"

#include <optional>
#include <vector>

namespace educa::platform {

ProfileWriteError::ProfileWriteError(const std::string& path) : std::runtime_error("Unable to write to " + path) {}

ProfileWriteError::ProfileWriteError(const std::string& path, std::string_view reason)
    : std::runtime_error("No se puede escribir " + path + ": " + std::string(reason)) {}

ProfileWriteError ProfileWriteError::Busy(const std::string& path) {
  return ProfileWriteError(path, "otro programa lo tiene bloqueado");
}

namespace {

struct Line {
  std::string_view body;  // without its line end
  std::string_view end;   // "\r\n", "\n", "\r" or "" for a last line without one
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t stop = text.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) {
      lines.push_back({text.substr(start), {}});
      break;
    }
    std::size_t endLength = 1;
    if (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n') endLength = 2;
    lines.push_back({text.substr(start, stop - start), text.substr(stop, endLength)});
    start = stop + endLength;
  }
  return lines;
}

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The name of a section header line, or nothing when the line is no header.
std::optional<std::string_view> SectionName(std::string_view body) {
  body = Trim(body);
  if (body.empty() || body.front() != '[') return std::nullopt;
  const auto close = body.find(']');
  if (close == std::string_view::npos) return Trim(body.substr(1));
  return Trim(body.substr(1, close - 1));
}

// The key of an entry line, or nothing when the line holds no "=".
std::optional<std::string_view> KeyName(std::string_view body) {
  const auto equals = body.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Trim(body.substr(0, equals));
}

std::string UpdateBytes(std::string_view text, std::string_view section, std::string_view key, std::string_view value);

// A file in UTF-16 (its byte order mark FF FE, little-endian, or FE FF, big-endian) is read
// and written in UTF-16, as the system's own ini functions do. A last odd byte stays as it is.
std::string UpdateUtf16(std::string_view text, bool bigEndian, std::string_view section, std::string_view key,
                        std::string_view value) {
  const std::string_view bom = text.substr(0, 2);
  text.remove_prefix(2);
  const std::string_view oddByte = text.substr(text.size() & ~std::size_t{1});
  std::u16string units(text.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto first = static_cast<unsigned char>(text[2 * i]);
    const auto second = static_cast<unsigned char>(text[2 * i + 1]);
    units[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  const std::u16string updated = educa::Utf16OfUtf8(UpdateBytes(educa::Utf8OfUtf16(units), section, key, value));
  std::string out(bom);
  out.reserve(2 + 2 * updated.size() + oddByte.size());
  for (const char16_t unit : updated) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  }
  out.append(oddByte);
  return out;
}

}  // namespace

std::string UpdateProfileText(std::string_view text, std::string_view section, std::string_view key,
                              std::string_view value) {
  if (text.starts_with("\xFF\xFE")) return UpdateUtf16(text, false, section, key, value);
  if (text.starts_with("\xFE\xFF")) return UpdateUtf16(text, true, section, key, value);
  return UpdateBytes(text, section, key, value);
}

namespace {

// The line end the text uses (its first), CR LF for a text of one line without one.
std::string_view FirstLineEnd(const std::vector<Line>& lines) {
  for (const Line& line : lines) {
    if (!line.end.empty()) return line.end;
  }
  return "\r\n";
}

// Where a key's entry is in a profile's lines, or where a new one goes.
struct EntryPlace {
  std::optional<std::size_t> header;   // the section's header line
  std::size_t afterLastEntry = 0;      // the line after the section's last line that is not blank
  std::optional<std::size_t> keyLine;  // the key's entry
};

EntryPlace FindEntry(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  EntryPlace place;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (const auto name = SectionName(lines[i].body)) {
      if (place.header) break;  // the next section
      if (educa::EqualIgnoringAsciiCase(*name, section)) {
        place.header = i;
        place.afterLastEntry = i + 1;
      }
      continue;
    }
    if (!place.header) continue;
    if (!Trim(lines[i].body).empty()) place.afterLastEntry = i + 1;
    if (const auto name = KeyName(lines[i].body); name && educa::EqualIgnoringAsciiCase(*name, key)) {
      place.keyLine = i;
      break;
    }
  }
  return place;
}

std::string UpdateBytes(std::string_view text, std::string_view section, std::string_view key, std::string_view value) {
  // A UTF-8 byte order mark stays where it is and takes no part in the first line's meaning.
  std::string_view bom;
  if (text.starts_with("\xEF\xBB\xBF")) {
    bom = text.substr(0, 3);
    text.remove_prefix(3);
  }
  const std::vector<Line> lines = SplitLines(text);
  const std::string_view newline = FirstLineEnd(lines);
  const std::string entry = std::string(key) + "=" + std::string(value);
  const auto [header, afterLastEntry, keyLine] = FindEntry(lines, section, key);

  std::string out(bom);
  out.reserve(bom.size() + text.size() + entry.size() + section.size() + 8);
  const auto append = [&](const Line& line) {
    out.append(line.body);
    out.append(line.end);
  };
  // A line that gets something after it needs a line end of its own.
  const auto appendEnded = [&](const Line& line) {
    out.append(line.body);
    out.append(line.end.empty() ? newline : line.end);
  };

  if (keyLine) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i == *keyLine) {
        out += entry;
        out.append(lines[i].end);
      } else {
        append(lines[i]);
      }
    }
  } else if (header) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i + 1 == afterLastEntry) {
        appendEnded(lines[i]);
        out += entry;
        out.append(i + 1 < lines.size() || !lines[i].end.empty() ? newline : std::string_view());
      } else {
        append(lines[i]);
      }
    }
  } else {
    for (const Line& line : lines) appendEnded(line);
    out += "[";
    out += section;
    out += "]";
    out += newline;
    out += entry;
    out += newline;
  }
  return out;
}

}  // namespace

void WriteProfileValue(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view value) {
  // Held from the read to the replacement: an update made meanwhile by another program is
  // not lost, as it would be if both read the old file.
  ProfileLock lock(path);
  const std::string text = UpdateProfileText(lock.Bytes(), section, key, value);
  try {
    // A folder that takes no new file gets the few hundred bytes written in place, in one
    // write, as the system's own profile functions write them.
    FileReplacement file(path, FileReplacement::Writeback::Unasked, FileReplacement::InPlace::Allowed);
    file.Write(text.data(), text.size());
    file.Commit();
  } catch (const educa::SystemError&) {
    throw ProfileWriteError(path);
  }
  lock.Keep();
}

}  // namespace educa::platform
