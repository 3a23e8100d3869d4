// SPDX-License-Identifier: GPL-3.0-or-later
// hhctrl-window: the help windows, in a program of their own. Started by the display library
// (HtmlHelp.cpp) with one end of a socket as its standard input and the calling program's name
// as its argument, it serves each command that comes down it and ends when the socket closes,
// its windows with it.
#include "hhctrl/DisplayCommand.h"
#include "hhctrl/HelpWindows.h"
#include "platform/MessageChannel.h"

#include <QApplication>
#include <QSocketNotifier>

#include <vector>

int main(int argc, char** argv) {
  // The first argument names the program the windows are for; the desktop knows them by it
  // (their X11 class), as windows of that program.
  const char* caller = argc > 1 && argv[1][0] != '\0' && argv[1][0] != '-' ? argv[1] : nullptr;
  if (caller != nullptr) qputenv("RESOURCE_NAME", caller);
  QApplication application(argc, argv);
  if (caller != nullptr) QApplication::setApplicationName(QString::fromLocal8Bit(caller));
  // Windows come and go; the end of the socket ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  QSocketNotifier requests(educa::platform::kStandardInputSocket, QSocketNotifier::Read);
  std::vector<char> buffer(educa::hhctrl::kMaxCommandBytes + 1);
  QObject::connect(&requests, &QSocketNotifier::activated, [&] {
    std::size_t size = 0;
    const auto received = educa::platform::ReceiveMessage(educa::platform::kStandardInputSocket, buffer, size);
    if (received == educa::platform::ReceiveResult::kNone) return;
    if (received == educa::platform::ReceiveResult::kClosed) {
      requests.setEnabled(false);
      QApplication::quit();
      return;
    }
    const auto command = educa::hhctrl::DecodeCommand(std::string_view(buffer.data(), size));
    if (!command) return;
    try {
      const std::uintptr_t data = command->command == educa::hhctrl::HH_DISPLAY_INDEX
                                      ? reinterpret_cast<std::uintptr_t>(command->keyword.c_str())
                                      : static_cast<std::uintptr_t>(command->data);
      educa::hhctrl::RunCommand(command->file.c_str(), command->command, data);
    } catch (...) {
      // A request that fails leaves the windows as they were; the next one is served.
    }
  });
  return QApplication::exec();
}
