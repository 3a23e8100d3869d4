// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Console.h"

#include "base/ErrorText.h"

#include <cerrno>
#include <string>

namespace educa::platform {

int AnswerOnStandardOutput(std::string_view program, std::string_view text) {
  // Cleared so that a failure that sets no errno gives the message without a system error text
  // after it.
  errno = 0;
  if (WriteText(stdout, text)) return 0;
  const int error = errno;
  WriteText(stderr, std::string(program) + ": no se puede escribir en la salida estándar" +
                        (error != 0 ? ": " + educa::SystemErrorText(error) : std::string()) + "\n");
  // Exit status 1 once the message naming the program was written to stderr.
  return 1;
}

}  // namespace educa::platform
