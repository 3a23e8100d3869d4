// SPDX-License-Identifier: GPL-3.0-or-later
// A command of the help display as it travels from the library the program loads to the help
// window program: one message of a sequenced-packet socket each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace educa::hhctrl {

struct DisplayCommand {
  unsigned command = 0;
  std::uint64_t data = 0;  // the context number of HH_HELP_CONTEXT; 0 for the others
  std::string file;        // "F" or "F::/topic"
  std::string keyword;     // the keyword of HH_DISPLAY_INDEX
};

// The longest message: a help file's path and a keyword, with room to spare.
inline constexpr std::size_t kMaxCommandBytes = 64 * 1024;

// "COMMAND DATA FILE-BYTES KEYWORD-BYTES\n", then the file's and the keyword's bytes.
std::string EncodeCommand(const DisplayCommand& command);
// The command of one message; nothing for a message that is not one.
std::optional<DisplayCommand> DecodeCommand(std::string_view message);

}  // namespace educa::hhctrl
