// SPDX-License-Identifier: GPL-3.0-or-later
// The host window handle as the host writes it on the command line: hexadecimal digits.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace educa::platform {

// A text that does not spell a whole number; what() is the message the user sees.
class ConversionError : public std::runtime_error {
 public:
  explicit ConversionError(const std::string& text);
};

// The handle names no window; what() is the message the user sees.
class HostWindowMissing : public std::runtime_error {
 public:
  explicit HostWindowMissing(const std::string& handleText);
};

// Reads the handle text "$" + `digits` as a 32-bit hexadecimal number. Only the digits 0-9,
// A-F and a-f are allowed, at least one, with any number of leading zeros and at most eight
// significant digits. The 32 bits are the handle as they stand. Anything else throws
// ConversionError naming the whole handle text, "$" included.
std::uint32_t HandleFromText(std::string_view digits);

}  // namespace educa::platform
