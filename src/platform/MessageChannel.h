// SPDX-License-Identifier: GPL-3.0-or-later
// A program started beside a shared library and spoken to down a socket of messages: what the
// Linux help display needs to keep its windows in a program of their own. (On Windows the
// system's help viewer is that program.) Built as position-independent code, for the library.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace educa::platform {

// The file `name` in the folder of the library or program that holds `address` (any function
// of it); empty when the system does not say where that is.
std::string FileBesideModule(const void* address, std::string_view name);

// The name the running program was started by, without its folder (for the desktop, which
// groups a program's windows by it).
const char* ProgramShortName();

// Starts `program` with `argument` as its one argument, its standard input one end of a new
// socket of whole messages; returns the other end, or -1 when the program is not there to run
// or cannot be started. The program is nobody's child here (started by a child that ends at
// once), so no process is left to be waited for; it sees the socket close when the returned
// end is closed, or when this process ends, however it ends.
int StartWithMessageSocket(const std::string& program, const char* argument);

enum class SendResult {
  kSent,
  kQueueFull,  // the program has not taken the messages before: this one is dropped
  kClosed,     // the program has ended
};

// Sends one message without waiting, and without a signal if the program has ended.
SendResult SendMessage(int socket, std::string_view message);

// Closes an end returned by StartWithMessageSocket.
void CloseMessageSocket(int socket);

// The program's end of the socket: its standard input.
inline constexpr int kStandardInputSocket = 0;

enum class ReceiveResult {
  kMessage,  // `size` bytes of one message in the buffer
  kNone,     // nothing waiting now
  kClosed,   // the other end is closed (or the socket failed)
};

// Takes the next message waiting on `socket` into `buffer`, without waiting; a longer one is
// cut to the buffer's size.
ReceiveResult ReceiveMessage(int socket, std::span<char> buffer, std::size_t& size);

}  // namespace educa::platform
