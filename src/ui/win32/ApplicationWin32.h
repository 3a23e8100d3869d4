// SPDX-License-Identifier: GPL-3.0-or-later
// The application object of the Windows edition: title, help file, the help entry points, the
// default error display, modal boxes and the message loop.
#pragma once

#include "platform/Win32.h"
#include "ui/form/HandlerGuard.h"

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace educa::ui {
class TMForm;
}

namespace educa::ui::win32 {

// Posted to the main window when a modal dialog or box has ended, so that the keyboard focus
// goes back to the control that held it (a docked window gets no activation of its own).
inline constexpr UINT kRestoreFocusMessage = WM_APP + 1;

class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The caption of the error boxes and of the messages.
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }

  // The help file, a bare file name: the help viewer works out where it lies. Help requests
  // name the application's file (the window names none of its own).
  const std::string& HelpFile() const { return helpFile_; }
  void SetHelpFile(std::string file) { helpFile_ = std::move(file); }

  // The help entry points: every help request of the program goes through these two, to the
  // help system. They answer whether a help viewer took the request.
  bool HelpContext(int context);
  bool HelpCommand(HWND window, unsigned command, std::intptr_t data);

  // The main window: the owner of dialogs and boxes while it is a top-level window.
  HWND MainWindow() const { return mainWindow_; }
  void SetMainWindow(HWND window) { mainWindow_ = window; }

  // The default error display: a box with the error's text (a "." added when its last
  // character sorts after "."), the title as caption, an error icon and one OK button.
  void ShowException(const std::exception& error);
  // The same for an exception that is no std::exception, which carries no text.
  void ShowUnknownException() noexcept;

  // A modal box with the title as caption, one OK button and the icon given (0 for none).
  void ShowMessageBox(const std::string& text, UINT icon);

  // Runs a handler through RunGuarded (ui/form/HandlerGuard.h), errors shown by this object.
  template <typename Handler>
  bool Guard(Handler&& handler) noexcept {
    return RunGuarded(std::forward<Handler>(handler), *this);
  }

  // Shows the main window, then processes messages until the program is told to end; the
  // result is the exit code the end was asked with.
  int Run(TMForm& form);

 private:
  std::string title_;
  std::string helpFile_;
  HWND mainWindow_ = nullptr;
};

// The running application object.
Application* App();

// The span of a modal dialog or box. A top-level main window owns it, and the system disables
// the window while it is open. A docked main window is a child of another program's window:
// owning the box would disable that program's window, so the box has no owner and the scope
// disables our window itself, so that the run cannot be started again from under the box.
class ModalScope {
 public:
  ModalScope();
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

  HWND Owner() const { return owner_; }

 private:
  HWND main_ = nullptr;
  HWND owner_ = nullptr;
  bool disabled_ = false;
};

}  // namespace educa::ui::win32
