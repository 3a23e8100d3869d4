// SPDX-License-Identifier: GPL-3.0-or-later
// An error's text as the user reads it.
#pragma once

#include <string>

namespace educa {

// The message with a full stop added when its last character sorts after "." (letters,
// digits, accented letters), so that "... válido" reads "... válido." and "'EMAIL'" stays.
inline std::string ErrorText(std::string message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

}  // namespace educa
