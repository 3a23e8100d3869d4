// SPDX-License-Identifier: GPL-3.0-or-later
// Libraries loaded while the program runs, on Windows: LoadLibraryW, GetProcAddress, FreeLibrary.
#include "platform/Module.h"

#include "platform/Win32.h"

// <windows.h> names an old alias of FreeLibrary so.
#undef FreeModule

namespace educa::platform {

// A module handle stands for itself.
ModuleHandle LoadModule(const std::string& name) {
  // The system looks in the program's folder first, then in its own folders.
  return reinterpret_cast<ModuleHandle>(::LoadLibraryW(win32::Wide(name).c_str()));
}

void* ModuleEntry(ModuleHandle module, const char* entry) {
  if (!module) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(reinterpret_cast<HMODULE>(module), entry));
}

void FreeModule(ModuleHandle module) {
  if (module) ::FreeLibrary(reinterpret_cast<HMODULE>(module));
}

}  // namespace educa::platform
