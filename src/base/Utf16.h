// SPDX-License-Identifier: GPL-3.0-or-later
// Text between UTF-8 and UTF-16 code units, both ways without loss.
//
// Windows names files in UTF-16 and takes any sequence of units, a surrogate without its pair
// included; the program holds every text, names included, in UTF-8. So that each name goes
// there and back unchanged, a lone surrogate is held as the three bytes its value would take as
// a code point (the form some call WTF-8), and a byte that starts no UTF-8 sequence stands for
// the unit of its own value.
#pragma once

#include <string>
#include <string_view>

namespace educa {

std::u16string Utf16OfUtf8(std::string_view text);
std::string Utf8OfUtf16(std::u16string_view units);

// The same with another type of 16-bit unit, unit for unit: wchar_t on Windows.
template <typename Unit>
std::basic_string<Unit> UnitsOfUtf8(std::string_view text) {
  static_assert(sizeof(Unit) == sizeof(char16_t), "a UTF-16 unit");
  const std::u16string units = Utf16OfUtf8(text);
  return std::basic_string<Unit>(units.begin(), units.end());
}

template <typename Unit>
std::string Utf8OfUnits(std::basic_string_view<Unit> units) {
  static_assert(sizeof(Unit) == sizeof(char16_t), "a UTF-16 unit");
  return Utf8OfUtf16(std::u16string(units.begin(), units.end()));
}

}  // namespace educa
