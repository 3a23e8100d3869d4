// SPDX-License-Identifier: GPL-3.0-or-later
// On a POSIX system a terminal reads the bytes in the user's encoding, UTF-8.
#include "platform/Console.h"

namespace platform {

bool WriteText(std::FILE* stream, std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written;
}

}  // namespace platform
