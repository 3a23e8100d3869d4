// SPDX-License-Identifier: GPL-3.0-or-later
#include "hhctrl/DisplayCommand.h"

#include <charconv>

namespace educa::hhctrl {

// Writes a header line of four decimal numbers (command, data, byte lengths of file and keyword),
// then both strings with nothing between them. For command 1, data 5, file "/a.htm" and keyword
// "x" it gives "1 5 6 1\n/a.htm" followed by "x".
std::string EncodeCommand(const DisplayCommand& command) {
  std::string message = std::to_string(command.command) + ' ' + std::to_string(command.data) + ' ' +
                        std::to_string(command.file.size()) + ' ' + std::to_string(command.keyword.size()) + '\n';
  message += command.file;
  message += command.keyword;
  return message;
}

std::optional<DisplayCommand> DecodeCommand(std::string_view message) {
  const std::size_t newline = message.find('\n');
  if (newline == std::string_view::npos) return std::nullopt;
  const std::string_view header = message.substr(0, newline);
  // Only the first newline ends the header, so the file and keyword may contain newlines; the two
  // lengths alone split the body.
  const std::string_view body = message.substr(newline + 1);
  std::uint64_t numbers[4] = {};
  const char* at = header.data();
  const char* const end = header.data() + header.size();
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) {
      if (at == end || *at != ' ') return std::nullopt;
      ++at;
    }
    // from_chars takes no sign or leading space here, so each number must follow exactly one
    // space.
    const auto [next, error] = std::from_chars(at, end, numbers[i]);
    if (error != std::errc() || next == at) return std::nullopt;
    at = next;
  }
  // Text after the fourth number, a command above 32 bits, or lengths that don't add up to the
  // body's size exactly make the message invalid.
  if (at != end || numbers[0] > 0xFFFFFFFFu || numbers[2] > body.size() || numbers[3] != body.size() - numbers[2]) {
    return std::nullopt;
  }
  DisplayCommand command;
  command.command = static_cast<unsigned>(numbers[0]);
  command.data = numbers[1];
  command.file = std::string(body.substr(0, numbers[2]));
  command.keyword = std::string(body.substr(numbers[2]));
  return command;
}

}  // namespace educa::hhctrl
