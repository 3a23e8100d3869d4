// SPDX-License-Identifier: GPL-3.0-or-later
// The help window program's windows: one per compiled help file, serving the display's
// commands (HtmlHelp.h).
#pragma once

#include "hhctrl/HtmlHelp.h"

#include <cstdint>

namespace educa::hhctrl {

// Serves one command as the display's entry describes it (`file` in UTF-8 or the file's own
// bytes, the keyword of HH_DISPLAY_INDEX at the address `data`). Gives the window shown, or 0
// when none is (HH_CLOSE_ALL, an unknown command, no file, or no QApplication on this thread).
WindowHandle RunCommand(const char* file, unsigned command, std::uintptr_t data);

}  // namespace educa::hhctrl
