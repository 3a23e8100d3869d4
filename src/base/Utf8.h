// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 one sequence at a time: its well-formed sequences (as the Unicode standard defines
// them) and the bytes of a code point.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace educa {

// The length of the well-formed UTF-8 sequence at the start of `bytes` (not empty): 1 to 4.
// When none starts there, 0, and `illFormed` (if given) is set to the length of the maximal
// ill-formed subpart there, at least 1: how many bytes one U+FFFD stands for in the replacement
// the Unicode standard recommends. Overlong forms, surrogates and code points past U+10FFFF are
// ill-formed.
constexpr std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t* illFormed = nullptr) {
  const auto byte = [&bytes](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range the second byte must lie in; later bytes: 80-BF
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    if (illFormed != nullptr) *illFormed = 1;  // a continuation byte, C0, C1 or F5-FF
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size() || byte(i) < low || byte(i) > high) {
      if (illFormed != nullptr) *illFormed = i;
      return 0;
    }
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

// Whether all of the bytes are well-formed UTF-8.
constexpr bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t length = Utf8SequenceLength(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

// The longest a code point takes in UTF-8.
inline constexpr std::size_t kMaxUtf8Sequence = 4;

// Writes the code point (at most U+10FFFF) as UTF-8 at `out`, which has room for
// kMaxUtf8Sequence bytes, and returns how many it wrote. A surrogate is written as the three
// bytes its value would take: callers that must write well-formed text replace it first.
constexpr std::size_t EncodeUtf8(char32_t point, char* out) {
  const auto put = [&out](std::size_t at, char32_t bits) { out[at] = static_cast<char>(bits); };
  if (point < 0x80) {
    put(0, point);
    return 1;
  }
  if (point < 0x800) {
    put(0, 0xC0 | (point >> 6));
    put(1, 0x80 | (point & 0x3F));
    return 2;
  }
  if (point < 0x10000) {
    put(0, 0xE0 | (point >> 12));
    put(1, 0x80 | ((point >> 6) & 0x3F));
    put(2, 0x80 | (point & 0x3F));
    return 3;
  }
  put(0, 0xF0 | (point >> 18));
  put(1, 0x80 | ((point >> 12) & 0x3F));
  put(2, 0x80 | ((point >> 6) & 0x3F));
  put(3, 0x80 | (point & 0x3F));
  return 4;
}

// Appends the code point as EncodeUtf8 writes it.
inline void AppendUtf8(std::string& out, char32_t point) {
  char bytes[kMaxUtf8Sequence];
  out.append(bytes, EncodeUtf8(point, bytes));
}

}  // namespace educa
