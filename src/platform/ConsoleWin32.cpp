// SPDX-License-Identifier: GPL-3.0-or-later
// A Windows console shows bytes in its own code page (850 in a Spanish cmd.exe), so UTF-8 bytes
// written to it come out garbled; characters written as UTF-16 come out right in any of them.
#include "platform/Console.h"

#include "base/ErrorText.h"
#include "platform/Win32.h"

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace educa::platform {

namespace win32 {

bool WriteMessage(HANDLE output, std::string_view text) {
  DWORD mode = 0;
  if (!::GetConsoleMode(output, &mode)) {
    DWORD written = 0;
    return ::WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0 &&
           written == text.size();
  }
  // In pieces: older consoles take no more than 64 KB in one call. No piece ends between the
  // two halves of a surrogate pair.
  const std::wstring wide = Wide(text);
  constexpr std::size_t kPiece = 8192;
  for (std::size_t at = 0; at < wide.size();) {
    std::size_t length = std::min(kPiece, wide.size() - at);
    if (at + length < wide.size() && IS_HIGH_SURROGATE(wide[at + length - 1])) --length;
    DWORD written = 0;
    if (!::WriteConsoleW(output, wide.data() + at, static_cast<DWORD>(length), &written, nullptr) || written == 0) {
      return false;
    }
    at += written;
  }
  return true;
}

}  // namespace win32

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

void WriteStandardOutput(const char* bytes, std::size_t size) {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == INVALID_HANDLE_VALUE || output == nullptr) throw educa::SystemError(EBADF);
  while (size > 0) {
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
    DWORD written = 0;
    if (!::WriteFile(output, bytes, piece, &written, nullptr)) throw educa::SystemError(win32::LastErrno());
    if (written == 0) throw educa::SystemError(EIO);
    bytes += written;
    size -= written;
  }
}

}  // namespace educa::platform
