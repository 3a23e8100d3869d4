// SPDX-License-Identifier: GPL-3.0-or-later
// Libraries loaded while the program runs, on POSIX: through QtCore.
#include "platform/Module.h"

#include "platform/ProgramFolder.h"

#include <QLibrary>
#include <QString>

#include <memory>

namespace educa::platform {

struct LoadedModule {
  QLibrary library;
};

ModuleHandle LoadModule(const std::string& name) {
  // Beside the program first, then beside the installed program (started through a link),
  // then wherever the system finds libraries.
  for (const std::string& candidate : {ProgramFolder() + name, InstalledProgramFolder() + name, name}) {
    auto module = std::make_unique<LoadedModule>();
    module->library.setFileName(QString::fromStdString(candidate));
    if (module->library.load()) return module.release();
  }
  return nullptr;
}

void* ModuleEntry(ModuleHandle module, const char* entry) {
  if (!module) return nullptr;
  return reinterpret_cast<void*>(module->library.resolve(entry));
}

void FreeModule(ModuleHandle module) {
  if (!module) return;
  module->library.unload();
  delete module;
}

}  // namespace educa::platform
