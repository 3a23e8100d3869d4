// SPDX-License-Identifier: GPL-3.0-or-later
// What the Win32 sources of the platform layer share: text between the ANSI code page and
// UTF-16, and system errors as the errno values the layers above understand.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace platform::win32 {

// ANSI text (the program's paths, as the command line and the dialogs give them) in UTF-16.
std::wstring Wide(std::string_view ansi);

// A message in UTF-16. Messages are UTF-8, but they may quote a path, which is in the ANSI code
// page: every well-formed UTF-8 sequence is read as UTF-8 and every other byte (with its trail
// byte, in a double-byte code page) as ANSI, so that neither part of a mixed text is garbled.
std::wstring WideFromMessage(std::string_view text);

// Writes a message to `output`: to a console as UTF-16 characters (WideFromMessage), to
// anything else as its bytes. False when it could not all be written.
bool WriteMessage(HANDLE output, std::string_view text);

// UTF-16 text (what the system reports) in UTF-8, the text of the document and the messages.
std::string Utf8(std::wstring_view wide);

// The final path of a file or folder that exists (links followed, long names); empty when it
// cannot be opened.
std::wstring FinalPath(const std::wstring& path);

// The errno value of the same cause as the system error `code` (GetLastError).
int ErrnoOf(DWORD code);

// The errno value of the calling thread's last system error.
inline int LastErrno() { return ErrnoOf(::GetLastError()); }

}  // namespace platform::win32
