// SPDX-License-Identifier: GPL-3.0-or-later
// A Windows console shows bytes in its own code page (850 in a Spanish cmd.exe), so UTF-8 bytes
// written to it come out garbled; characters written as UTF-16 come out right in any of them.
#include "platform/Console.h"

#include "platform/Win32.h"

#include <io.h>

namespace platform {

bool WriteText(std::FILE* stream, std::string_view text) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)) {
    std::fflush(stream);  // what the C library holds goes first
    return win32::WriteMessage(handle, text);
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written;
}

}  // namespace platform
