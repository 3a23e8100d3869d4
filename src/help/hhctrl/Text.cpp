// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/hhctrl/Text.h"

#include "base/Ascii.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace hhctrl {

namespace {

// Windows-1252 0x80-0x9F; the rest of the upper half is Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

struct NamedEntity {
  std::string_view name;
  char16_t codePoint;
};

// The names HTML 4 gives to Latin-1 and to the punctuation help pages use; sorted by name
// (byte order) for the binary search.
constexpr NamedEntity kEntities[] = {
    {"AElig", 0xC6},  {"Aacute", 0xC1}, {"Acirc", 0xC2},  {"Agrave", 0xC0}, {"Aring", 0xC5},
    {"Atilde", 0xC3}, {"Auml", 0xC4},   {"Ccedil", 0xC7}, {"Dagger", 0x2021}, {"ETH", 0xD0},
    {"Eacute", 0xC9}, {"Ecirc", 0xCA},  {"Egrave", 0xC8}, {"Euml", 0xCB},   {"Iacute", 0xCD},
    {"Icirc", 0xCE},  {"Igrave", 0xCC}, {"Iuml", 0xCF},   {"Ntilde", 0xD1}, {"OElig", 0x152},
    {"Oacute", 0xD3}, {"Ocirc", 0xD4},  {"Ograve", 0xD2}, {"Oslash", 0xD8}, {"Otilde", 0xD5},
    {"Ouml", 0xD6},   {"Scaron", 0x160}, {"THORN", 0xDE}, {"Uacute", 0xDA}, {"Ucirc", 0xDB},
    {"Ugrave", 0xD9}, {"Uuml", 0xDC},   {"Yacute", 0xDD}, {"Yuml", 0x178},  {"aacute", 0xE1},
    {"acirc", 0xE2},  {"acute", 0xB4},  {"aelig", 0xE6},  {"agrave", 0xE0}, {"amp", 0x26},
    {"apos", 0x27},   {"aring", 0xE5},  {"atilde", 0xE3}, {"auml", 0xE4},   {"bdquo", 0x201E},
    {"brvbar", 0xA6}, {"bull", 0x2022}, {"ccedil", 0xE7}, {"cedil", 0xB8},  {"cent", 0xA2},
    {"circ", 0x2C6},  {"copy", 0xA9},   {"curren", 0xA4}, {"dagger", 0x2020}, {"deg", 0xB0},
    {"divide", 0xF7}, {"eacute", 0xE9}, {"ecirc", 0xEA},  {"egrave", 0xE8}, {"emsp", 0x2003},
    {"ensp", 0x2002}, {"eth", 0xF0},    {"euml", 0xEB},   {"euro", 0x20AC}, {"fnof", 0x192},
    {"frac12", 0xBD}, {"frac14", 0xBC}, {"frac34", 0xBE}, {"gt", 0x3E},     {"hellip", 0x2026},
    {"iacute", 0xED}, {"icirc", 0xEE},  {"iexcl", 0xA1},  {"igrave", 0xEC}, {"iquest", 0xBF},
    {"iuml", 0xEF},   {"laquo", 0xAB},  {"ldquo", 0x201C}, {"lsaquo", 0x2039}, {"lsquo", 0x2018},
    {"lt", 0x3C},     {"macr", 0xAF},   {"mdash", 0x2014}, {"micro", 0xB5}, {"middot", 0xB7},
    {"nbsp", 0xA0},   {"ndash", 0x2013}, {"not", 0xAC},   {"ntilde", 0xF1}, {"oacute", 0xF3},
    {"ocirc", 0xF4},  {"oelig", 0x153}, {"ograve", 0xF2}, {"ordf", 0xAA},   {"ordm", 0xBA},
    {"oslash", 0xF8}, {"otilde", 0xF5}, {"ouml", 0xF6},   {"para", 0xB6},   {"permil", 0x2030},
    {"plusmn", 0xB1}, {"pound", 0xA3},  {"quot", 0x22},   {"raquo", 0xBB},  {"rdquo", 0x201D},
    {"reg", 0xAE},    {"rsaquo", 0x203A}, {"rsquo", 0x2019}, {"sbquo", 0x201A}, {"scaron", 0x161},
    {"sect", 0xA7},   {"shy", 0xAD},    {"sup1", 0xB9},   {"sup2", 0xB2},   {"sup3", 0xB3},
    {"szlig", 0xDF},  {"thinsp", 0x2009}, {"thorn", 0xFE}, {"tilde", 0x2DC}, {"times", 0xD7},
    {"trade", 0x2122}, {"uacute", 0xFA}, {"ucirc", 0xFB}, {"ugrave", 0xF9}, {"uml", 0xA8},
    {"uuml", 0xFC},   {"yacute", 0xFD}, {"yen", 0xA5},    {"yuml", 0xFF},
};

// The length of the well-formed UTF-8 sequence at the start of the bytes, 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view bytes) {
  // Casts each byte to unsigned so the comparisons against 0x80 and above hold even where char is
  // signed.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // The caller must pass at least one byte: byte(0) is read without a size check, and IsValidUtf8
  // only calls this while bytes remain.
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Only the second byte's range depends on the lead. Every later continuation byte must lie in
  // 0x80-0xBF, which the loop below checks.
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  // 0xC0 and 0xC1 are left out because a two-byte form led by them could only encode values below
  // 0x80.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // Without this, E0 9F BF would encode U+07FF in three bytes instead of two.
    if (lead == 0xE0) low = 0xA0;   // overlong
    // Without this, ED A0 80 would encode U+D800, a surrogate.
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // Without this, F0 8F BF BF would encode U+FFFF in four bytes instead of three.
    if (lead == 0xF0) low = 0x90;   // overlong
    // Without this, F4 90 80 80 would encode U+110000.
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    // Leads 0x80-0xC1 and 0xF5-0xFF never start a sequence.
    return 0;
  }
  // A sequence cut short by the end of the input counts as malformed, and nothing past the end is
  // read.
  if (bytes.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// Only 0x80-0x9F go through the table. Every other byte is its own code point.
char32_t Cp1252CodePoint(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : byte;
}

// The character a reference names, or 0 when it names none. `body` is what stands between
// the ampersand and the semicolon.
char32_t ReferencedCodePoint(std::string_view body) {
  // "&;" names nothing, so the ampersand stays as text.
  if (body.empty()) return 0;
  if (body[0] != '#') {
    // lower_bound needs kEntities sorted by byte order. The string_view comparison is
    // case-sensitive, so "AMP" is not found but "Auml" and "auml" are different entries.
    const auto* found = std::lower_bound(std::begin(kEntities), std::end(kEntities), body,
                                         [](const NamedEntity& e, std::string_view n) { return e.name < n; });
    return found != std::end(kEntities) && found->name == body ? found->codePoint : 0;
  }
  body.remove_prefix(1);
  int base = 10;
  if (!body.empty() && (body[0] == 'x' || body[0] == 'X')) {
    base = 16;
    body.remove_prefix(1);
  }
  // "&#;" and "&#x;" carry no digits and name nothing.
  if (body.empty()) return 0;
  std::uint32_t value = 0;
  for (const char c : body) {
    // A single non-digit, such as the 'g' in "&#x6g;", rejects the whole reference.
    const int digit = base == 16 ? educa::HexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return 0;
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    // Capping keeps value * 16 + 15 inside 32 bits (at most 0x110000F), so a long run of digits
    // cannot wrap back into range. It still ends as U+FFFD below.
    if (value > 0x10FFFF) value = 0x110000;  // stays out of range, never wraps
  }
  // As browsers read them: 128-159 are the Windows-1252 characters, NUL and the rest unusable.
  if (value >= 0x80 && value <= 0x9F) return Cp1252CodePoint(static_cast<unsigned char>(value));
  // These return U+FFFD rather than 0, so DecodeEntities still consumes the reference instead of
  // leaving it as literal text.
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  return static_cast<char32_t>(value);
}

}  // namespace

// An empty view is valid. Any malformed sequence anywhere makes the whole text invalid.
bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t length = Utf8SequenceLength(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) codePoint = 0xFFFD;
  const auto put = [&](std::uint32_t bits) { out.push_back(static_cast<char>(bits)); };
  const auto cp = static_cast<std::uint32_t>(codePoint);
  // For example, U+00F3 takes the two-byte branch: 0xC0 | (0xF3 >> 6) = 0xC3, then 0x80 | (0xF3 &
  // 0x3F) = 0xB3.
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  // Bytes of 0x80 and above grow to two or three bytes. This is only a first guess, and the string
  // grows past it when needed.
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char c : bytes) AppendUtf8(out, Cp1252CodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string BytesToUtf8(std::string_view bytes) {
  // ASCII passes unchanged, since it is valid UTF-8. A single malformed sequence makes every byte
  // be read as Windows-1252, including bytes that formed valid UTF-8.
  return IsValidUtf8(bytes) ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

std::string DecodeEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) break;
    // The text between references is copied unchanged.
    out.append(text.substr(i, amp - i));
    // A reference is a few bytes long; a longer run of digits is still one (and names no
    // character), but the search for its end stops somewhere.
    const std::size_t semicolon = text.substr(amp, 40).find(';');
    const char32_t cp =
        semicolon == std::string_view::npos ? 0 : ReferencedCodePoint(text.substr(amp + 1, semicolon - 1));
    // A failed reference emits only its ampersand and resumes right after it, so "&&amp;" becomes
    // "&&".
    if (cp == 0) {
      out.push_back('&');
      i = amp + 1;
    } else {
      AppendUtf8(out, cp);
      i = amp + semicolon + 1;
    }
  }
  // This appends the tail after the last reference, or the whole text when it has no ampersand.
  if (i < text.size()) out.append(text.substr(i));
  return out;
}

std::string DeclaredCharset(std::string_view html) {
  // Lowering the head lets "CHARSET" match and makes the returned name lower case, as the
  // comparisons in HtmlToUtf8 expect.
  const std::string head = educa::AsciiLowered(html.substr(0, 4096));
  for (std::size_t meta = head.find("<meta"); meta != std::string::npos; meta = head.find("<meta", meta + 5)) {
    const std::size_t end = head.find('>', meta);
    // A tag without '>' runs to the end of the head.
    const std::string_view tag = std::string_view(head).substr(meta, end == std::string::npos ? head.size() - meta : end - meta);
    // Searching the whole tag finds both charset="..." and the charset inside content="text/html;
    // charset=...".
    const std::size_t charset = tag.find("charset");
    if (charset == std::string_view::npos) continue;
    std::size_t i = charset + 7;
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\n' || tag[i] == '\r')) ++i;
    // A "charset" not followed by '=' is skipped, and the search moves to the next <meta.
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '"' || tag[i] == '\'')) ++i;
    const std::size_t start = i;
    const auto isNameChar = [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':' || c == '.';
    };
    while (i < tag.size() && isNameChar(tag[i])) ++i;
    // An empty value, as in charset="", sends the search on to later <meta> tags.
    if (i > start) return std::string(tag.substr(start, i - start));
  }
  return {};
}

std::optional<std::string> HtmlToUtf8(std::string_view html) {
  const std::string charset = DeclaredCharset(html);
  if (charset.empty()) return BytesToUtf8(html);
  if (charset == "utf-8" || charset == "utf8") {
    return IsValidUtf8(html) ? std::string(html) : Cp1252ToUtf8(html);
  }
  if (charset == "windows-1252" || charset == "cp1252" || charset == "iso-8859-1" || charset == "latin1" ||
      charset == "iso8859-1" || charset == "us-ascii" || charset == "ascii" || charset == "x-cp1252") {
    return Cp1252ToUtf8(html);
  }
  // This covers any other declared set, such as shift_jis.
  return std::nullopt;
}

}  // namespace hhctrl
