// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line, read the way the host writes it: one text split into parameters.
#include "platform/CommandLine.h"

#include "platform/ProgramFolder.h"

#include <fstream>
#include <iterator>

namespace platform {

namespace {

bool IsSeparator(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  // Works byte by byte: in UTF-8, and in the double-byte code pages as well, no byte of a
  // multibyte character is a control character, a blank or a double quote, so a multibyte
  // character is always stepped over whole.
  std::vector<std::string> parameters;
  std::size_t i = 0;
  const std::size_t n = line.size();
  for (;;) {
    // Separators, and empty quoted parameters where a parameter would start.
    for (;;) {
      while (i < n && IsSeparator(line[i])) ++i;
      if (i + 1 < n && line[i] == '"' && line[i + 1] == '"') {
        i += 2;
        continue;
      }
      break;
    }
    if (i >= n || line[i] == '\0') break;
    std::string parameter;
    bool quoted = false;
    for (; i < n && line[i] != '\0'; ++i) {
      const char c = line[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && IsSeparator(c)) {
        break;
      } else {
        parameter += c;
      }
    }
    parameters.push_back(std::move(parameter));
  }
  return parameters;
}

std::string JoinArguments(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += '"';
    line += argument;
    line += '"';
  }
  return line;
}

namespace {

// The arguments after the program's name, as the kernel holds them: /proc/self/cmdline,
// NUL-separated. Read from there rather than from main's argv so that what the toolkit
// takes out of argv for itself still counts, as it would on Windows.
std::vector<std::string> OsArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    arguments.emplace_back(all, start, end - start);
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());  // the program's own name
  return arguments;
}

}  // namespace

const std::vector<std::string>& ProcessParameters() {
  static const std::vector<std::string> parameters = SplitCommandLine(JoinArguments(OsArguments()));
  return parameters;
}

int ParamCount() { return static_cast<int>(ProcessParameters().size()); }

std::string ParamStr(int index) {
  if (index == 0) return ProgramFile();
  const auto& parameters = ProcessParameters();
  if (index < 0 || static_cast<std::size_t>(index) > parameters.size()) return {};
  return parameters[static_cast<std::size_t>(index) - 1];
}

}  // namespace platform
