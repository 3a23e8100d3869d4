// SPDX-License-Identifier: GPL-3.0-or-later
// Shared libraries loaded while the program runs, and the entry points found in them.
#pragma once

#include <string>

namespace educa::platform {

// A loaded library; null for none.
using ModuleHandle = struct LoadedModule*;

// The help display's library: HHCtrl.ocx on Windows, libhhctrl.so here.
#ifdef _WIN32
inline constexpr char kHelpDisplayModule[] = "HHCtrl.ocx";
#else
inline constexpr char kHelpDisplayModule[] = "hhctrl";
#endif

// Loads the library `name`, looked for in the program folder first and then where the system
// looks for libraries; null when there is none or it cannot be loaded. On POSIX the name goes
// without its "lib" prefix and ".so" suffix.
ModuleHandle LoadModule(const std::string& name);

// The address of the entry point `entry` of a loaded library; null when it has none.
void* ModuleEntry(ModuleHandle module, const char* entry);

// Releases a library LoadModule gave; null is ignored.
void FreeModule(ModuleHandle module);

}  // namespace educa::platform
