// SPDX-License-Identifier: GPL-3.0-or-later
// Attribute values made safe for a double-quoted XML attribute, and the names we allow.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace educa::exchange {

// Appends `utf8Value` to `out` as the text between the double quotes of an XML 1.0 attribute,
// so that a conforming parser gives back exactly the value's characters:
//   &  <  >  "            become &amp; &lt; &gt; &quot;
//   tab, line feed, CR    become &#9; &#10; &#13; (written raw, a parser would turn them into
//                         spaces when it normalises the attribute value)
// Every other character XML 1.0 can carry passes through as the same bytes: accented letters,
// DEL (U+007F), the C1 controls U+0080-U+009F (the table reader maps some Windows-1252 bytes
// to them), U+FFFD itself, characters beyond U+FFFF.
//
// What XML 1.0 cannot carry at all becomes U+FFFD REPLACEMENT CHARACTER (bytes EF BF BD), one
// for each offending character or byte sequence, so the document stays well-formed and the
// damage stays visible in it; nothing is dropped and no character reference to a forbidden
// character is written:
//   - the controls U+0000-U+0008, U+000B, U+000C, U+000E-U+001F: one U+FFFD each;
//   - U+FFFE and U+FFFF: one U+FFFD each;
//   - bytes that are not well-formed UTF-8: one U+FFFD for each maximal ill-formed subpart,
//     the practice Unicode recommends (and the one browsers and Python follow). So a stray
//     continuation byte, a byte F5-FF, C0 or C1 is one U+FFFD; a sequence cut short ("\xE2\x82"
//     before "A") is one U+FFFD followed by the "A"; an overlong form, a surrogate code point
//     encoded in three bytes (ED A0 80) or a code point beyond U+10FFFF is one U+FFFD per byte,
//     because no well-formed sequence starts with its first two bytes.
void AppendEscapedAttributeValue(std::string& out, std::string_view utf8Value);

// The same, as a new string.
std::string EscapeAttributeValue(std::string_view utf8Value);

// The most bytes the escaped form takes for each byte of a value ("\"" gives "&quot;").
inline constexpr std::size_t kMostEscapedBytesPerByte = 6;

// The same, written at `out`, which has room for kMostEscapedBytesPerByte bytes for each byte
// of the value. Returns the end of what was written.
char* EscapeAttributeValueTo(char* out, std::string_view utf8Value);

// The bytes that stand for themselves in an escaped value: printable ASCII and DEL, except the
// four markup characters. A value made only of them is its own escaped form.
inline constexpr std::array<bool, 256> kPlainAttributeBytes = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = true;
  plain['&'] = plain['<'] = plain['>'] = plain['"'] = false;
  return plain;
}();

// Whether `name` is one of the element and attribute names this program writes: ASCII, a
// letter or "_" first, then letters, digits, "_", "-" or ".". Names come from our own code, so
// the document checks them in debug builds only.
bool IsXmlName(std::string_view name);

}  // namespace educa::exchange
