// SPDX-License-Identifier: GPL-3.0-or-later
// The command line on Windows: the UTF-16 text the process was started with, in UTF-8.
#include "platform/CommandLine.h"

#include "platform/Win32.h"

#include <shellapi.h>

namespace educa::platform {

const std::vector<std::string>& ProcessParameters() {
  static const std::vector<std::string> parameters = [] {
    std::vector<std::string> all = SplitCommandLine(win32::Utf8(::GetCommandLineW()));
    // The first parameter is the program as it was started; parameter 0 is the module's
    // file name instead (ParamStr).
    if (!all.empty()) all.erase(all.begin());
    return all;
  }();
  return parameters;
}

std::vector<std::string> ProgramArguments(int /*argc*/, char** /*argv*/) {
  // argv holds each argument in the ANSI code page, where a character it lacks becomes another
  // one ("Łódź" becomes "Lódz", "∕" becomes "/"): the wide command line, split by the C
  // runtime's own rules, holds them as typed.
  std::vector<std::string> arguments;
  int count = 0;
  if (wchar_t** split = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) arguments.push_back(win32::Utf8(split[i]));
    ::LocalFree(split);
  }
  return arguments;
}

}  // namespace educa::platform
