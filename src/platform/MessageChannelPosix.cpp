// SPDX-License-Identifier: GPL-3.0-or-later
// A program started beside a library, spoken to down a sequenced-packet socket.
#include "platform/MessageChannel.h"

#include <cerrno>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace educa::platform {

std::string FileBesideModule(const void* address, std::string_view name) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  const std::string module = info.dli_fname;
  const std::size_t slash = module.rfind('/');
  return (slash == std::string::npos ? std::string() : module.substr(0, slash + 1)) + std::string(name);
}

const char* ProgramShortName() { return program_invocation_short_name; }

int StartWithMessageSocket(const std::string& program, const char* argument) {
  if (program.empty() || ::access(program.c_str(), X_OK) != 0) return -1;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument), nullptr};
  // Between fork and exec only calls that are safe in a child of a process with threads.
  const pid_t child = ::fork();
  if (child == 0) {
    if (::fork() == 0) {
      ::dup2(ends[1], STDIN_FILENO);  // the copy is kept across exec; the originals are not
      ::execv(arguments[0], arguments);
      ::_exit(127);
    }
    ::_exit(0);
  }
  ::close(ends[1]);
  if (child < 0) {
    ::close(ends[0]);
    return -1;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return ends[0];
}

SendResult SendMessage(int socket, std::string_view message) {
  if (::send(socket, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT) >= 0) return SendResult::kSent;
  if (errno == EAGAIN || errno == EWOULDBLOCK) return SendResult::kQueueFull;
  return SendResult::kClosed;
}

void CloseMessageSocket(int socket) {
  if (socket >= 0) ::close(socket);
}

}  // namespace educa::platform
