// SPDX-License-Identifier: GPL-3.0-or-later
// Texts for the system's wide-character functions: messages are UTF-8, paths are ANSI.
#pragma once

#include <string>
#include <string_view>

namespace ui::win32 {

// The text in UTF-16. Messages are UTF-8, but they may quote a path, which is in the ANSI code
// page: every well-formed UTF-8 sequence is read as UTF-8 and every other byte (with its trail
// byte, in a double-byte code page) as ANSI, so that neither part of a mixed text is garbled.
std::wstring WideFromMessage(std::string_view text);

}  // namespace ui::win32
