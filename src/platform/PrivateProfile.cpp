// SPDX-License-Identifier: GPL-3.0-or-later
// Updating one key of a Windows ini file, keeping every other byte of it.
#include "platform/PrivateProfile.h"

#include "export/Ascii.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

ProfileWriteError::ProfileWriteError(const std::string& path)
    : std::runtime_error("Unable to write to " + path) {}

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

}  // namespace

std::string UpdateProfileText(std::string_view text, std::string_view section,
                              std::string_view key, std::string_view value) {
  // A UTF-8 byte order mark stays where it is and takes no part in the first line's meaning.
  std::string_view bom;
  if (text.starts_with("\xEF\xBB\xBF")) {
    bom = text.substr(0, 3);
    text.remove_prefix(3);
  }
  const std::vector<Line> lines = SplitLines(text);
  std::string_view newline = "\r\n";
  for (const Line& line : lines) {
    if (!line.end.empty()) {
      newline = line.end;
      break;
    }
  }
  const std::string entry = std::string(key) + "=" + std::string(value);

  // Where the section starts and where its entries end.
  std::optional<std::size_t> header;
  std::size_t afterLastEntry = 0;
  std::optional<std::size_t> keyLine;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (const auto name = SectionName(lines[i].body)) {
      if (header) break;  // the next section
      if (educa::EqualIgnoringAsciiCase(*name, section)) {
        header = i;
        afterLastEntry = i + 1;
      }
      continue;
    }
    if (!header) continue;
    if (!Trim(lines[i].body).empty()) afterLastEntry = i + 1;
    if (const auto name = KeyName(lines[i].body); name && educa::EqualIgnoringAsciiCase(*name, key)) {
      keyLine = i;
      break;
    }
  }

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

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and tells whether the close succeeded.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::optional<std::string> ReadWholeFile(int fd) {
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return text;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t put = ::write(fd, data.data(), data.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace

void WritePrivateProfileString(const std::string& path, std::string_view section,
                               std::string_view key, std::string_view value) {
  const ProfileWriteError failure(path);

  // Through a symbolic link the file it names is updated, in its own folder.
  std::string target = path;
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    target = resolved;
    std::free(resolved);
  }

  std::string old;
  mode_t mode = 0666;
  bool exists = false;
  {
    FileDescriptor in(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() >= 0) {
      struct stat info {};
      if (::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) throw failure;
      // A file nobody may write is read-only, as the read-only attribute makes it on
      // Windows, even for a user whom the system would let write it anyway.
      if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) throw failure;
      if (::access(target.c_str(), W_OK) != 0) throw failure;
      auto text = ReadWholeFile(in.get());
      if (!text) throw failure;
      old = std::move(*text);
      mode = info.st_mode & 07777;
      exists = true;
    } else if (errno != ENOENT) {
      throw failure;
    }
  }
  const std::string text = UpdateProfileText(old, section, key, value);

  const auto slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temporary = folder + "." + name + ".XXXXXX";
  FileDescriptor out(::mkstemp(temporary.data()));
  if (out.get() < 0) throw failure;
  if (!exists) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const bool written = WriteAll(out.get(), text) && ::fchmod(out.get(), mode) == 0 &&
                       ::fsync(out.get()) == 0 && out.close();
  if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    throw failure;
  }
  // The rename itself reaches the disk with the folder.
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) ::fsync(directory.get());
}

}  // namespace platform
