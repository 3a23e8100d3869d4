// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's handlers do, the same in the Qt window and the Win32 window: the module-level
// state, the hand-off with the host and the export run. What only a toolkit can do (dialogs,
// boxes, the cursor, the window itself) each window supplies through FormFrontEnd.
#pragma once

#include "export/ExportRun.h"
#include "platform/CommandLine.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace educa::ui {

// State shared between the window's handlers, for the life of the process.
extern int LaunchParamCount;        // 2 in hosted mode, otherwise 0
extern int TransformResult;         // 1 once an export run has completed, else 0
extern std::string OutputFileName;  // the exchange document's path, once chosen

// The window as the handlers' steps use it.
class FormFrontEnd {
 public:
  // At creation, in hosted mode: the window is to be made without frame or caption, inside
  // the host's window `handle` (0: a window of its own), which the command line names as
  // `handleText`. Throws when this display cannot put it there.
  virtual void Dock(std::uint32_t handle, const std::string& handleText) = 0;

  // The save dialog: the path the user confirmed, or nothing when the dialog was cancelled.
  virtual std::optional<std::string> AskOutputFile() = 0;

  // Runs `exportTables`, showing whatever the window shows while the tables are read; what it
  // throws goes on.
  virtual void RunExport(const std::function<void()>& exportTables) = 0;

  // After a completed run: the accept button goes for good, and the cursor is the arrow again.
  virtual void HideAcceptButton() = 0;
  virtual void RestoreCursor() = 0;

  // A modal box with the application's title as caption, `text`, no icon and one OK button.
  virtual void ShowMessage(const std::string& text) = 0;

  // Closes the window as "Salir" does, once the message loop is back: a close asked for while
  // the window is being shown lets the showing complete first.
  virtual void CloseLater() = 0;

 protected:
  ~FormFrontEnd() = default;
};

// The steps of the window's handlers, run by the window `window` over its six tables.
class FormSteps {
 public:
  // `parameters` are the program's parameters after its own name.
  FormSteps(FormFrontEnd& window, educa::StoredTables& tables,
            std::vector<std::string> parameters = platform::ProcessParameters());

  // Creation: hosted mode when the command line holds exactly two parameters, the second the
  // host window's handle in hexadecimal.
  void FormCreate();

  // The first showing: the automatic run when the command line asks for it.
  void FormShow();

  // The accept button: asks for the document's path (the last one stands when the dialog is
  // cancelled), reads the tables into it and reports the end; in hosted mode the window then
  // closes.
  void BImportarClick();

  // The close: in hosted mode, TransformResult goes to the host in Plenhora.ini in the
  // program's folder. Throws platform::ProfileWriteError when it cannot be written.
  void FormClose();

  // Whether the command line asks for the automatic run at show time: exactly two parameters,
  // the first "importar" with its letters A to Z in any case.
  bool AutomaticRunAsked() const;

 private:
  int ParamCount() const { return static_cast<int>(parameters_.size()); }
  void NoFileName();
  void ExportTables();

  FormFrontEnd& window_;
  educa::StoredTables& tables_;
  std::vector<std::string> parameters_;
};

}  // namespace educa::ui
