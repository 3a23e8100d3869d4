// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows edition's entry: COM, the application object, the main window and the message
// loop.
#include "app/ProgramInfo.h"
#include "platform/Win32.h"
#include "ui/form/FormLayout.h"
#include "ui/win32/ApplicationWin32.h"
#include "ui/win32/MainFormWin32.h"

#include <objbase.h>

#include <exception>
#include <string>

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

// The answer to --version or --help. The program has no console of its own: the text goes to
// the standard output when the program was started with one (a console, or a pipe or a file,
// there in UTF-8 with CR LF line ends as the command-line program writes), else to the console
// of the program that started it, else into a box.
void Answer(const std::string& text) {
  std::string lines;
  for (const char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output != nullptr && output != INVALID_HANDLE_VALUE && educa::platform::win32::WriteMessage(output, lines))
    return;
  if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
    const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
    const bool written = console != INVALID_HANDLE_VALUE && educa::platform::win32::WriteMessage(console, lines);
    if (console != INVALID_HANDLE_VALUE) ::CloseHandle(console);
    ::FreeConsole();
    if (written) return;
  }
  ::MessageBoxW(nullptr, educa::platform::win32::Wide(lines).c_str(), L"TransVeloraEDUCA", MB_OK | MB_ICONINFORMATION);
}

int RunProgram() {
  educa::ui::win32::Application application;
  application.SetHelpFile(educa::ui::layout::kHelpFile);
  application.SetTitle(educa::ui::layout::kApplicationTitle);

  educa::ui::TMForm MForm;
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
  if (const educa::app::InfoRequest request = educa::app::RequestedInfo(); request != educa::app::InfoRequest::kNone) {
    Answer(educa::app::InfoText(request));
    return 0;
  }
  const ComApartment apartment;
  // The window is released before COM goes.
  return RunProgram();
}
