// SPDX-License-Identifier: GPL-3.0-or-later
// What the Win32 sources of the platform layer share: text between UTF-8 and UTF-16, and
// system errors as the errno values the layers above understand.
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

namespace educa::platform::win32 {

// Text, paths included, between the program's UTF-8 and the system's UTF-16, every name the
// system allows kept as it is both ways (base/Utf16.h).
std::wstring Wide(std::string_view text);
std::string Utf8(std::wstring_view wide);

// Writes a message to `output`: to a console as UTF-16 characters, to anything else as its
// UTF-8 bytes. False when it could not all be written.
bool WriteMessage(HANDLE output, std::string_view text);

// The final path of a file or folder that exists (links followed, long names); empty when it
// cannot be opened.
std::wstring FinalPath(const std::wstring& path);

// The errno value of the same cause as the system error `code` (GetLastError).
int ErrnoOf(DWORD code);

// The errno value of the calling thread's last system error.
inline int LastErrno() { return ErrnoOf(::GetLastError()); }

// Whether the program runs under Wine, told as Wine documents it: its ntdll exports
// wine_get_version.
bool RunningOnWine();

}  // namespace educa::platform::win32
