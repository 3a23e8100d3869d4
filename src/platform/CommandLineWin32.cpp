// SPDX-License-Identifier: GPL-3.0-or-later
// The command line on Windows: the ANSI text the process was started with.
#include "platform/CommandLine.h"

#include "platform/Win32.h"

namespace platform {

const std::vector<std::string>& ProcessParameters() {
  static const std::vector<std::string> parameters = [] {
    const char* line = ::GetCommandLineA();
    std::vector<std::string> all = SplitCommandLine(line ? line : "");
    // The first parameter is the program as it was started; parameter 0 is the module's
    // file name instead (ParamStr).
    if (!all.empty()) all.erase(all.begin());
    return all;
  }();
  return parameters;
}

}  // namespace platform
