// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line, read the way the host writes it: one text split into parameters.
#include "platform/CommandLine.h"

#include "platform/ProgramFolder.h"

namespace educa::platform {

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

int ParamCount() { return static_cast<int>(ProcessParameters().size()); }

std::string ParamStr(int index) {
  if (index == 0) return ProgramFile();
  const auto& parameters = ProcessParameters();
  if (index < 0 || static_cast<std::size_t>(index) > parameters.size()) return {};
  return parameters[static_cast<std::size_t>(index) - 1];
}

}  // namespace educa::platform
