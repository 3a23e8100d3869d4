// SPDX-License-Identifier: GPL-3.0-or-later
// The command line on POSIX: the kernel's arguments, joined the way a Windows host writes them.
#include "platform/CommandLine.h"

#include <fstream>
#include <iterator>

namespace educa::platform {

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

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

}  // namespace educa::platform
