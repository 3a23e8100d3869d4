// SPDX-License-Identifier: GPL-3.0-or-later
// Attribute values made safe for a double-quoted XML attribute, and the names we allow.
#include "export/XmlEscape.h"

#include "base/Utf8.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace educa::exchange {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

constexpr const std::array<bool, 256>& kPlain = kPlainAttributeBytes;

}  // namespace

// No output grows more than six bytes per input byte: "&quot;" takes six for one, and U+FFFD takes
// three bytes for a subpart of one or more bytes.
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
    // Any other ASCII byte is one of the markup characters or a control, and each takes exactly
    // one byte.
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
    const std::size_t length =
        educa::Utf8SequenceLength(std::string_view(reinterpret_cast<const char*>(p), end - p), &bad);
    // A length of 0 means ill-formed; `bad` is how far the input advances for one U+FFFD.
    if (length == 0) {
      put(kReplacement);
      p += bad;
    } else if (length == 3 && c == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) {
      put(kReplacement);  // U+FFFE, U+FFFF
      p += 3;
    } else {
      // A well-formed sequence, C1 controls included, is copied byte for byte.
      for (const auto* const sequenceEnd = p + length; p != sequenceEnd;) *out++ = static_cast<char>(*p++);
    }
  }
  return out;
}

void AppendEscapedAttributeValue(std::string& out, std::string_view utf8Value) {
  const std::size_t size = out.size();
  // The buffer grows to the worst case and is then cut back to the end the writer returns,
  // measured from the start of the string.
  out.resize(size + kMostEscapedBytesPerByte * utf8Value.size());
  out.resize(static_cast<std::size_t>(EscapeAttributeValueTo(out.data() + size, utf8Value) - out.data()));
}

std::string EscapeAttributeValue(std::string_view utf8Value) {
  std::string out;
  out.reserve(utf8Value.size());
  AppendEscapedAttributeValue(out, utf8Value);
  return out;
}

// Only ASCII is allowed: digits, '-' and '.' may not come first, and ':' is never allowed.
bool IsXmlName(std::string_view name) {
  if (name.empty()) return false;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(name.front())) return false;
  for (const char c : name.substr(1)) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace educa::exchange
