// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line, read the way the host writes it: one text split into parameters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace educa::platform {

// Splits a command line into parameters: runs of characters 1 to 32 separate them, a double
// quote opens or closes a quoted stretch in which those characters belong to the parameter
// (the quotes themselves are dropped), and an empty quoted parameter is no parameter.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Joins separate arguments, as a POSIX process receives them, into the one command line a
// Windows host would have written for them: each one quoted, separated by a blank.
std::string JoinArguments(const std::vector<std::string>& arguments);

// The parameters of this process after the program's own name, by the splitting rule: on
// Windows over the command line the process was started with, its first parameter (the
// program's name) left out; on POSIX over the arguments after the program's name, joined by
// JoinArguments.
const std::vector<std::string>& ProcessParameters();

// A C program's arguments after its own name (`argc` and `argv` as main has them), split by
// the C runtime's rules, in UTF-8: on POSIX argv as it stands; on Windows taken from the
// process's UTF-16 command line, since argv holds only the ANSI code page's nearest letters.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Number of parameters after the program's own name.
int ParamCount();

// Parameter `index`; 0 is the program's own full path, never the first word of the command
// line. An index past the last parameter gives empty text.
std::string ParamStr(int index);

}  // namespace educa::platform
