// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's handlers share and do without drawing anything, the same in the Qt window
// and the Win32 window: the module-level state and the steps of the hand-off and the export run.
#pragma once

#include "export/ExportRun.h"

#include <string>

namespace ui {

// State shared between the window's handlers, for the life of the process.
extern int LaunchParamCount;        // 2 in hosted mode, otherwise 0
extern int TransformResult;         // 1 once an export run has completed, else 0
extern std::string OutputFileName;  // the exchange document's path, once chosen

// Whether the command line asks for the automatic run at show time: exactly two parameters,
// the first "importar" with its letters A to Z in any case.
bool AutomaticRunAsked();

// Reads the six tables into a new document written to OutputFileName as it is read, with the
// user's regional settings of the moment.
void ExportTables(educa::StoredTables& tables);

// Writes TransformResult for the host into Plenhora.ini in the program's folder; throws
// platform::ProfileWriteError when it cannot.
void WriteResultForHost();

}  // namespace ui
