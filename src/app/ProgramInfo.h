// SPDX-License-Identifier: GPL-3.0-or-later
// What the window program answers on its command line without opening a window: its version
// and its usage.
#pragma once

#include <string>

namespace educa::app {

enum class InfoRequest { kNone, kVersion, kHelp };

// "--version" or "--help" as the program's only parameter. Beside any other parameter either
// is an ordinary parameter, an action word of the host like any other.
InfoRequest RequestedInfo();

// The text that answers `request`, lines ended by "\n".
std::string InfoText(InfoRequest request);

}  // namespace educa::app
