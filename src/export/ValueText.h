// SPDX-License-Identifier: GPL-3.0-or-later
// The text and whole-number readings of table values, as the exchange document writes them.
#pragma once

#include "base/RegionalSettings.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace educa {

// A text or number that gives no 32-bit whole number; what() is the message the user sees.
class ConversionError : public std::runtime_error {
 public:
  explicit ConversionError(std::string_view text);
};

// The number text: at most 15 significant digits, plain between 1E-4 and 1E15 exclusive,
// scientific otherwise ("5E-5", "1E15"), with the locale's decimal separator and no group
// separators. Appends to `out`.
void AppendFloatText(double value, const RegionalSettings& settings, std::string& out);
std::string FloatText(double value, const RegionalSettings& settings);

// Decimal text of a whole number: "-" for a negative value, no leading zeros, no separators.
void AppendIntegerText(std::int64_t value, std::string& out);

// The nearest whole number, halves to the even one. A value outside the 32-bit range is an
// error naming the value's number text.
std::int32_t WholeFromFloat(double value);

// The whole number a text spells: blanks at the start, an optional sign, then decimal digits
// to the end, or hexadecimal digits (at most eight significant) after "$", "x" or "0x".
// Anything else, and a decimal value outside the 32-bit range, throws ConversionError.
std::int32_t WholeFromText(std::string_view text);

// A date in the short date pattern of the settings.
std::string DateText(int year, int month, int day, const RegionalSettings& settings);

// A time as hours, minutes and seconds with the locale's separator, clock and marker.
std::string TimeText(int hour, int minute, int second, const RegionalSettings& settings);

}  // namespace educa
