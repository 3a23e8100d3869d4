// SPDX-License-Identifier: GPL-3.0-or-later
// Attribute values made safe for a double-quoted XML attribute, and the names we allow.
#include "export/XmlEscape.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace exchange {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

constexpr const std::array<bool, 256>& kPlain = kPlainAttributeBytes;

// The length of the UTF-8 sequence at `p` when it is well-formed; otherwise 0, with `bad` set to
// the length of its maximal ill-formed subpart (at least 1). `p` points at a byte 0x80 or above.
std::size_t SequenceLength(const unsigned char* p, const unsigned char* end, std::size_t& bad) {
  const unsigned char lead = *p;
  std::size_t continuations = 0;
  unsigned char low = 0x80;  // the range the second byte must lie in; later bytes: 80-BF
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
  } else if (lead == 0xE0) {
    continuations = 2;
    low = 0xA0;  // no overlong forms
  } else if (lead == 0xED) {
    continuations = 2;
    high = 0x9F;  // no surrogates
  } else if (lead >= 0xE1 && lead <= 0xEF) {
    continuations = 2;
  } else if (lead == 0xF0) {
    continuations = 3;
    low = 0x90;  // no overlong forms
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    continuations = 3;
  } else if (lead == 0xF4) {
    continuations = 3;
    high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    bad = 1;  // a continuation byte, C0, C1 or F5-FF
    return 0;
  }
  for (std::size_t i = 1; i <= continuations; ++i) {
    if (p + i == end || p[i] < low || p[i] > high) {
      bad = i;
      return 0;
    }
    low = 0x80;
    high = 0xBF;
  }
  return continuations + 1;
}

}  // namespace

char* EscapeAttributeValueTo(char* out, std::string_view utf8Value) {
  const auto put = [&out](std::string_view bytes) {
    for (const char c : bytes) *out++ = c;
  };
  const auto* p = reinterpret_cast<const unsigned char*>(utf8Value.data());
  const auto* const end = p + utf8Value.size();
  while (p != end) {
    while (p != end && kPlain[*p]) *out++ = static_cast<char>(*p++);
    if (p == end) break;

    const unsigned char c = *p;
    if (c < 0x80) {
      switch (c) {
        case '&':
          put("&amp;");
          break;
        case '<':
          put("&lt;");
          break;
        case '>':
          put("&gt;");
          break;
        case '"':
          put("&quot;");
          break;
        case '\t':
          put("&#9;");
          break;
        case '\n':
          put("&#10;");
          break;
        case '\r':
          put("&#13;");
          break;
        default:
          put(kReplacement);
          break;  // the other C0 controls
      }
      ++p;
      continue;
    }
    std::size_t bad = 0;
    const std::size_t length = SequenceLength(p, end, bad);
    if (length == 0) {
      put(kReplacement);
      p += bad;
    } else if (length == 3 && c == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) {
      put(kReplacement);  // U+FFFE, U+FFFF
      p += 3;
    } else {
      for (const auto* const sequenceEnd = p + length; p != sequenceEnd;) *out++ = static_cast<char>(*p++);
    }
  }
  return out;
}

void AppendEscapedAttributeValue(std::string& out, std::string_view utf8Value) {
  const std::size_t size = out.size();
  out.resize(size + kMostEscapedBytesPerByte * utf8Value.size());
  out.resize(static_cast<std::size_t>(EscapeAttributeValueTo(out.data() + size, utf8Value) - out.data()));
}

std::string EscapeAttributeValue(std::string_view utf8Value) {
  std::string out;
  out.reserve(utf8Value.size());
  AppendEscapedAttributeValue(out, utf8Value);
  return out;
}

bool IsXmlName(std::string_view name) {
  if (name.empty()) return false;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(name.front())) return false;
  for (const char c : name.substr(1)) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace exchange
