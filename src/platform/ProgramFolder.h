// SPDX-License-Identifier: GPL-3.0-or-later
// Where the running program lies: the folder that holds its tables, help and host result file.
#pragma once

#include <string>

namespace platform {

// The running program's own full path, as the system reports it.
std::string ProgramFile();

// The program's folder: its full path up to and including the last separator.
std::string ProgramFolder();

}  // namespace platform
