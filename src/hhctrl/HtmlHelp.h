// SPDX-License-Identifier: GPL-3.0-or-later
// The help display's one entry point, as the help viewer finds it at run time in the display's
// library: the system's HHCtrl.ocx on Windows, the shared library hhctrl beside the program here.
#pragma once

#include <cstdint>

namespace educa::hhctrl {

// The commands the display serves.
inline constexpr unsigned HH_DISPLAY_TOPIC = 0;  // file "F::/topic"; data 0
inline constexpr unsigned HH_DISPLAY_TOC = 1;    // file F; data 0
inline constexpr unsigned HH_DISPLAY_INDEX = 2;  // file F; data: address of the keyword (NUL-terminated)
inline constexpr unsigned HH_HELP_CONTEXT = 15;  // file F; data: the context number
inline constexpr unsigned HH_CLOSE_ALL = 18;     // no window, no file; data 0

// Whether a command shows a help window (the four above HH_CLOSE_ALL); others are ignored.
inline constexpr bool IsShowCommand(unsigned command) {
  return command == HH_DISPLAY_TOPIC || command == HH_DISPLAY_TOC || command == HH_DISPLAY_INDEX ||
         command == HH_HELP_CONTEXT;
}

// A window handle: the native id of a window, 0 for none.
using WindowHandle = std::uintptr_t;

// The calling convention of the entry: the Windows API's (stdcall: the function takes its
// arguments off the stack) in a 32-bit Windows program, the C one everywhere else, where the two
// are the same.
#if defined(_WIN32) && defined(__i386__)
#define HHCTRL_API __stdcall
#else
#define HHCTRL_API
#endif

// The text of the entry's file and keyword. On Windows the viewer calls the system's display
// through its wide entry, HtmlHelpW, so that a help file's path keeps every letter the ANSI
// code page lacks; the Linux display takes UTF-8 through HtmlHelpA.
#ifdef _WIN32
using HelpChar = wchar_t;
inline constexpr char kEntryName[] = "HtmlHelpW";
#else
using HelpChar = char;
inline constexpr char kEntryName[] = "HtmlHelpA";
#endif

// The entry(caller window, file or null, command, data) -> the help window's handle, or 0.
using HtmlHelpFunction = WindowHandle(HHCTRL_API*)(WindowHandle caller, const HelpChar* file, unsigned command,
                                                   std::uintptr_t data);

}  // namespace educa::hhctrl
