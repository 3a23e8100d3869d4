// SPDX-License-Identifier: GPL-3.0-or-later
// On a POSIX system a terminal reads the bytes in the user's encoding, UTF-8.
#include "platform/Console.h"

#include "base/ErrorText.h"

#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace educa::platform {

bool WriteText(std::FILE* stream, std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written;
}

void WriteStandardOutput(const char* bytes, std::size_t size) {
  static const bool pipeSignalIgnored = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
  (void)pipeSignalIgnored;
  while (size > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw educa::SystemError(errno);
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace educa::platform
