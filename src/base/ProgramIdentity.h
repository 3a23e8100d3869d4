// SPDX-License-Identifier: GPL-3.0-or-later
// Who the programs are, as their --version and --help tell it, in the layout of GNU's tools.
#pragma once

#include <string>
#include <string_view>

namespace educa {

// The answer to --version: "educa-export (TransVeloraEDUCA) 1.0.0" (the window program says
// "TransVeloraEDUCA 1.0.0"), then the copyright and the licence; lines ended by "\n".
std::string VersionText(std::string_view program);

// The last line of --help: where to report faults, the address of the package's maintainer.
std::string BugReportText();

}  // namespace educa
