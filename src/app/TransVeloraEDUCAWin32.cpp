// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows edition's entry: COM, the application object, the main window and the message
// loop.
#include "ui/FormLayout.h"
#include "ui/win32/Application.h"
#include "ui/win32/MainForm.h"

#include <objbase.h>

#include <exception>

namespace {

// COM for the user-interface thread, a single-threaded apartment: the help display lives in it.
class ComApartment {
 public:
  ComApartment() : initialised_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (initialised_) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialised_;
};

int RunProgram() {
  ui::win32::Application application;
  application.SetHelpFile(ui::layout::kHelpFile);
  application.SetTitle(ui::layout::kApplicationTitle);

  ui::TMForm MForm;
  try {
    MForm.CreateHandle();
  } catch (const std::exception& error) {
    // No window to show (the host's is gone) and nothing to report to a host that is not there.
    application.ShowException(error);
    return 1;
  }
  return application.Run(MForm);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const ComApartment apartment;
  // The window is released before COM goes, and the document with the module's state after.
  const int exitCode = RunProgram();
  ui::Document.reset();
  return exitCode;
}
