// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Utf16.h"

#include "base/Utf8.h"

#include <cstddef>
#include <cstdint>

namespace educa {

namespace {

bool IsHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

}  // namespace

std::string Utf8OfUtf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t point = units[i];
    // Only a high surrogate followed at once by a low one is combined: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600. Any other surrogate passes on alone.
    if (IsHighSurrogate(point) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      point = 0x10000 + ((point - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
      ++i;
    }
    AppendUtf8(out, point);  // a lone surrogate as the three bytes of its value
  }
  return out;
}

std::u16string Utf16OfUtf8(std::string_view text) {
  std::u16string units;
  units.reserve(text.size());
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = byte(i);
    // The length comes from the lead byte's high bits alone. A continuation byte or F8 to FF gives
    // 0 and is handled as invalid. Overlong forms and surrogate values are accepted here, unlike
    // in Utf8SequenceLength, so the three bytes of a lone surrogate come back as that unit.
    const std::size_t length = lead < 0x80             ? 1
                               : (lead & 0xE0) == 0xC0 ? 2
                               : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4
                                                       : 0;
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) valid = (byte(i + k) & 0xC0) == 0x80;
    std::uint32_t point = lead;
    if (valid) {
      // 0x7F >> length keeps the lead's payload bits. For length 3 the mask is 0x0F, so E2 80 AE
      // gives (2 << 12) | (0 << 6) | 0x2E = 0x202E.
      point = length == 1 ? lead : lead & (0x7Fu >> length);
      for (std::size_t k = 1; k < length; ++k) point = (point << 6) | (byte(i + k) & 0x3Fu);
      valid = point <= 0x10FFFF;
    }
    // A byte that starts no sequence becomes the unit of its own value, 0xFF giving U+00FF, and
    // decoding resumes at the next byte.
    if (!valid) {
      units.push_back(lead);
      ++i;
      continue;
    }
    // From 0x10000 a code point becomes a pair: of the 20 bits left after subtracting 0x10000, the
    // high unit takes the top ten and the low unit the bottom ten.
    if (point >= 0x10000) {
      point -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(point));
    }
    i += length;
  }
  return units;
}

}  // namespace educa
