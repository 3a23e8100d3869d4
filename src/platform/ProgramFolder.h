// SPDX-License-Identifier: GPL-3.0-or-later
// Where the running program lies: the folder that holds its tables, help and host result file.
#pragma once

#include <string>

namespace educa::platform {

// The running program's own full path: on POSIX the path it was started by, links kept (a
// link to the program in a school's folder makes that folder the program's); on Windows the
// module's file name as the system reports it.
std::string ProgramFile();

// The program's folder: its full path up to and including the last separator.
std::string ProgramFolder();

// Where the program's file itself lies, links followed: the installed program's folder, which
// holds the files installed with it (the help display, the help file) when the program was
// started through a link. On Windows the same as ProgramFile and ProgramFolder.
std::string InstalledProgramFile();
std::string InstalledProgramFolder();

}  // namespace educa::platform
