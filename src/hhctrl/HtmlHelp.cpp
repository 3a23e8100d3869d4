// SPDX-License-Identifier: GPL-3.0-or-later
// HtmlHelpA: the library's one export. The help windows live in a program of their own,
// hhctrl-window beside this library, as the system's help viewer is a program of its own: a
// page that takes long to lay out, or never finishes, then holds up the help window and never
// the program that asked for it. The library starts that program at the first request and
// hands it each request down a socket; the program ends when the socket closes: when asked to
// close every help window, or as the program that loaded the library ends, however it ends.
#include "hhctrl/HtmlHelp.h"

#include "hhctrl/DisplayCommand.h"
#include "platform/MessageChannel.h"

#include <mutex>
#include <string>
#include <type_traits>

namespace educa::hhctrl {

namespace {

// The help window program: beside this library, wherever it was loaded from.
std::string WindowProgram() {
  return platform::FileBesideModule(reinterpret_cast<const void*>(&WindowProgram), "hhctrl-window");
}

class WindowProgramLink {
 public:
  // Hands a command to the help window program, started first if it is not running. Never
  // waits: a program that is busy with a page takes the command when it is done.
  void Send(const std::string& message) {
    const std::lock_guard lock(mutex_);
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (socket_ < 0) {
        // The help windows are the calling program's: the desktop groups them with its windows.
        socket_ = platform::StartWithMessageSocket(WindowProgram(), platform::ProgramShortName());
        if (socket_ < 0) return;
      }
      const platform::SendResult sent = platform::SendMessage(socket_, message);
      if (sent != platform::SendResult::kClosed) return;  // a queue full of requests: this one goes
      CloseLocked();  // the program has ended (closed by its user's desktop, or failed): a new one
    }
  }

  // Ends the help window program, and with it every help window.
  void Close() {
    const std::lock_guard lock(mutex_);
    CloseLocked();
  }

 private:
  void CloseLocked() {
    platform::CloseMessageSocket(socket_);
    socket_ = -1;
  }

  std::mutex mutex_;
  int socket_ = -1;
};

// Never destroyed: the socket closes with the process, which ends the help window program.
WindowProgramLink& Link() {
  static auto* link = new WindowProgramLink;
  return *link;
}

}  // namespace

}  // namespace educa::hhctrl

extern "C" __attribute__((visibility("default"))) educa::hhctrl::WindowHandle HtmlHelpA(
    educa::hhctrl::WindowHandle /*caller*/, const char* file, unsigned command, std::uintptr_t data) {
  try {
    if (command == educa::hhctrl::HH_CLOSE_ALL) {
      educa::hhctrl::Link().Close();
      return 0;
    }
    if (!educa::hhctrl::IsShowCommand(command) || file == nullptr || *file == '\0') return 0;
    educa::hhctrl::DisplayCommand request;
    request.command = command;
    request.file = file;
    if (command == educa::hhctrl::HH_DISPLAY_INDEX) {
      if (data != 0) request.keyword = reinterpret_cast<const char*>(data);
    } else {
      request.data = data;
    }
    const std::string message = educa::hhctrl::EncodeCommand(request);
    if (message.size() <= educa::hhctrl::kMaxCommandBytes) educa::hhctrl::Link().Send(message);
  } catch (...) {
    // A C entry point throws nothing into its caller: the request is dropped (no memory for it).
  }
  // The window is another program's: there is no handle of this process to give.
  return 0;
}

static_assert(std::is_same_v<decltype(&HtmlHelpA), educa::hhctrl::HtmlHelpFunction>,
              "HtmlHelpA must have the type the viewer calls it through");
