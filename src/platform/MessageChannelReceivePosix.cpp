// SPDX-License-Identifier: GPL-3.0-or-later
// The help window program's side of the message socket. A source of its own, so that the
// library, which only sends, takes in no receiving.
#include "platform/MessageChannel.h"

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

namespace educa::platform {

static_assert(kStandardInputSocket == STDIN_FILENO);

ReceiveResult ReceiveMessage(int socket, std::span<char> buffer, std::size_t& size) {
  const ssize_t received = ::recv(socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
  if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return ReceiveResult::kNone;
  if (received <= 0) return ReceiveResult::kClosed;
  size = static_cast<std::size_t>(received);
  return ReceiveResult::kMessage;
}

}  // namespace educa::platform
