// SPDX-License-Identifier: GPL-3.0-or-later
// The application object of the Windows edition.
#include "ui/win32/ApplicationWin32.h"

#include "base/ErrorText.h"
#include "help/HelpSystem.h"
#include "platform/Win32.h"
#include "ui/win32/MainFormWin32.h"

#include <stdexcept>

namespace educa::ui::win32 {

namespace {

// The object App() returns. The constructor sets it and the destructor clears it, so App() is null
// outside an Application's lifetime.
Application* instance = nullptr;

}  // namespace

Application::Application() {
  instance = this;
  // The source reads helpFile_ at each request, so a later SetHelpFile still counts. The lambda
  // captures this, which is why the destructor unregisters it.
  help::SetCurrentHelpFileSource([this] { return helpFile_; });
}

Application::~Application() {
  help::SetCurrentHelpFileSource(nullptr);
  instance = nullptr;
}

Application* App() { return instance; }

bool Application::HelpContext(int context) { return help::GetHelpSystem()->ContextHelp(context, helpFile_); }

bool Application::HelpCommand(HWND window, unsigned command, std::intptr_t data) {
  return help::GetHelpSystem()->RawHelpCommand(reinterpret_cast<help::WindowHandle>(window), helpFile_, command, data);
}

void Application::ShowException(const std::exception& error) {
  ShowMessageBox(educa::ErrorText(error.what()), MB_ICONERROR);
}

void Application::ShowUnknownException() noexcept {
  try {
    ShowMessageBox(educa::ErrorText("Error desconocido"), MB_ICONERROR);
  } catch (...) {
    // Out of memory for the text of the box: there is nothing left to show it with, and an
    // exception must not leave a window procedure.
  }
}

void Application::ShowMessageBox(const std::string& text, UINT icon) {
  const std::wstring wideText = platform::win32::Wide(text);
  const std::wstring wideTitle = platform::win32::Wide(title_);
  // The scope decides the box's owner and, for a docked window, disables our window until the box
  // returns.
  const ModalScope modal;
  ::MessageBoxW(modal.Owner(), wideText.c_str(), wideTitle.c_str(), MB_OK | icon);
}

int Application::Run(TMForm& form) {
  form.Show();
  MSG message;
  BOOL got;
  // GetMessageW answers 0 for WM_QUIT and -1 on failure, which ends the run with exit code 1.
  while ((got = ::GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return 1;
    // The form sees each message first; a true answer means it consumed it, so translation and
    // dispatch are skipped.
    if (form.PreTranslateMessage(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  // After WM_QUIT, wParam carries the code given to PostQuitMessage.
  return static_cast<int>(message.wParam);
}

ModalScope::ModalScope() {
  const Application* application = App();
  main_ = application ? application->MainWindow() : nullptr;
  if (main_ == nullptr || !::IsWindow(main_)) {
    main_ = nullptr;
    return;
  }
  if ((::GetWindowLongW(main_, GWL_STYLE) & WS_CHILD) == 0) {
    owner_ = main_;
    return;
  }
  // Only an enabled window is disabled and recorded, so the destructor re-enables just what this
  // scope changed.
  if (::IsWindowEnabled(main_)) {
    ::EnableWindow(main_, FALSE);
    disabled_ = true;
  }
}

ModalScope::~ModalScope() {
  // A main_ nulled by the constructor, or a window destroyed meanwhile, gets no re-enable and no
  // focus message.
  if (main_ == nullptr || !::IsWindow(main_)) return;
  if (disabled_) ::EnableWindow(main_, TRUE);
  ::PostMessageW(main_, kRestoreFocusMessage, 0, 0);
}

}  // namespace educa::ui::win32
