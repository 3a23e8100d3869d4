// SPDX-License-Identifier: GPL-3.0-or-later
#include "hhctrl/Text.h"

#include "base/Ascii.h"
#include "base/Utf8.h"
#include "platform/CharsetConversion.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace educa::hhctrl {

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

// The names HTML gives to Latin-1, to the letters of Windows-1250 and to the punctuation help
// pages use; sorted by name (byte order) for the binary search.
constexpr NamedEntity kEntities[] = {
    {"AElig", 0xC6},    {"Aacute", 0xC1},   {"Abreve", 0x102},  {"Acirc", 0xC2},   {"Agrave", 0xC0},
    {"Aogon", 0x104},   {"Aring", 0xC5},    {"Atilde", 0xC3},   {"Auml", 0xC4},    {"Cacute", 0x106},
    {"Ccaron", 0x10C},  {"Ccedil", 0xC7},   {"Dagger", 0x2021}, {"Dcaron", 0x10E}, {"Dstrok", 0x110},
    {"ETH", 0xD0},      {"Eacute", 0xC9},   {"Ecaron", 0x11A},  {"Ecirc", 0xCA},   {"Egrave", 0xC8},
    {"Eogon", 0x118},   {"Euml", 0xCB},     {"Iacute", 0xCD},   {"Icirc", 0xCE},   {"Igrave", 0xCC},
    {"Iuml", 0xCF},     {"Lacute", 0x139},  {"Lcaron", 0x13D},  {"Lstrok", 0x141}, {"Nacute", 0x143},
    {"Ncaron", 0x147},  {"Ntilde", 0xD1},   {"OElig", 0x152},   {"Oacute", 0xD3},  {"Ocirc", 0xD4},
    {"Odblac", 0x150},  {"Ograve", 0xD2},   {"Oslash", 0xD8},   {"Otilde", 0xD5},  {"Ouml", 0xD6},
    {"Racute", 0x154},  {"Rcaron", 0x158},  {"Sacute", 0x15A},  {"Scaron", 0x160}, {"Scedil", 0x15E},
    {"THORN", 0xDE},    {"Tcaron", 0x164},  {"Tcedil", 0x162},  {"Uacute", 0xDA},  {"Ucirc", 0xDB},
    {"Udblac", 0x170},  {"Ugrave", 0xD9},   {"Uring", 0x16E},   {"Uuml", 0xDC},    {"Yacute", 0xDD},
    {"Yuml", 0x178},    {"Zacute", 0x179},  {"Zcaron", 0x17D},  {"Zdot", 0x17B},   {"aacute", 0xE1},
    {"abreve", 0x103},  {"acirc", 0xE2},    {"acute", 0xB4},    {"aelig", 0xE6},   {"agrave", 0xE0},
    {"amp", 0x26},      {"aogon", 0x105},   {"apos", 0x27},     {"aring", 0xE5},   {"atilde", 0xE3},
    {"auml", 0xE4},     {"bdquo", 0x201E},  {"breve", 0x2D8},   {"brvbar", 0xA6},  {"bull", 0x2022},
    {"cacute", 0x107},  {"caron", 0x2C7},   {"ccaron", 0x10D},  {"ccedil", 0xE7},  {"cedil", 0xB8},
    {"cent", 0xA2},     {"circ", 0x2C6},    {"copy", 0xA9},     {"curren", 0xA4},  {"dagger", 0x2020},
    {"dblac", 0x2DD},   {"dcaron", 0x10F},  {"deg", 0xB0},      {"divide", 0xF7},  {"dot", 0x2D9},
    {"dstrok", 0x111},  {"eacute", 0xE9},   {"ecaron", 0x11B},  {"ecirc", 0xEA},   {"egrave", 0xE8},
    {"emsp", 0x2003},   {"ensp", 0x2002},   {"eogon", 0x119},   {"eth", 0xF0},     {"euml", 0xEB},
    {"euro", 0x20AC},   {"fnof", 0x192},    {"frac12", 0xBD},   {"frac14", 0xBC},  {"frac34", 0xBE},
    {"gt", 0x3E},       {"hellip", 0x2026}, {"iacute", 0xED},   {"icirc", 0xEE},   {"iexcl", 0xA1},
    {"igrave", 0xEC},   {"iquest", 0xBF},   {"iuml", 0xEF},     {"lacute", 0x13A}, {"laquo", 0xAB},
    {"lcaron", 0x13E},  {"ldquo", 0x201C},  {"lsaquo", 0x2039}, {"lsquo", 0x2018}, {"lstrok", 0x142},
    {"lt", 0x3C},       {"macr", 0xAF},     {"mdash", 0x2014},  {"micro", 0xB5},   {"middot", 0xB7},
    {"nacute", 0x144},  {"nbsp", 0xA0},     {"ncaron", 0x148},  {"ndash", 0x2013}, {"not", 0xAC},
    {"ntilde", 0xF1},   {"oacute", 0xF3},   {"ocirc", 0xF4},    {"odblac", 0x151}, {"ogon", 0x2DB},
    {"ograve", 0xF2},   {"ordf", 0xAA},     {"ordm", 0xBA},     {"oslash", 0xF8},  {"otilde", 0xF5},
    {"ouml", 0xF6},     {"para", 0xB6},     {"permil", 0x2030}, {"plusmn", 0xB1},  {"pound", 0xA3},
    {"quot", 0x22},     {"racute", 0x155},  {"raquo", 0xBB},    {"rcaron", 0x159}, {"rdquo", 0x201D},
    {"reg", 0xAE},      {"rsaquo", 0x203A}, {"rsquo", 0x2019},  {"sacute", 0x15B}, {"sbquo", 0x201A},
    {"scaron", 0x161},  {"scedil", 0x15F},  {"sect", 0xA7},     {"shy", 0xAD},     {"sup1", 0xB9},
    {"sup2", 0xB2},     {"sup3", 0xB3},     {"szlig", 0xDF},    {"tcaron", 0x165}, {"tcedil", 0x163},
    {"thinsp", 0x2009}, {"thorn", 0xFE},    {"tilde", 0x2DC},   {"times", 0xD7},   {"trade", 0x2122},
    {"uacute", 0xFA},   {"ucirc", 0xFB},    {"udblac", 0x171},  {"ugrave", 0xF9},  {"uml", 0xA8},
    {"uring", 0x16F},   {"uuml", 0xFC},     {"yacute", 0xFD},   {"yen", 0xA5},     {"yuml", 0xFF},
    {"zacute", 0x17A},  {"zcaron", 0x17E},  {"zdot", 0x17C},
};

static_assert(std::is_sorted(std::begin(kEntities), std::end(kEntities),
                             [](const NamedEntity& a, const NamedEntity& b) { return a.name < b.name; }));

char32_t Cp1252CodePoint(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : byte; }

// The number a reference gives, before browsers' reading of it: the named character, or the
// number written; 0 when it is no reference. `body` is what stands between the ampersand and
// the semicolon.
std::uint32_t ReferencedNumber(std::string_view body) {
  if (body.empty()) return 0;
  if (body[0] != '#') {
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
  if (body.empty()) return 0;
  std::uint32_t value = 0;
  for (const char c : body) {
    const int digit = base == 16 ? educa::HexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return 0;
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    if (value > 0x10FFFF) value = 0x110000;  // stays out of range, never wraps
  }
  return value == 0 ? 0xFFFD : value;  // "&#0;" is a reference, to nothing usable
}

// The character a reference names, or 0 when it names none.
char32_t ReferencedCodePoint(std::string_view body) {
  const std::uint32_t value = ReferencedNumber(body);
  if (value == 0) return 0;
  // As browsers read them: 128-159 are the Windows-1252 characters, NUL and the rest unusable.
  if (value >= 0x80 && value <= 0x9F) return Cp1252CodePoint(static_cast<unsigned char>(value));
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  return static_cast<char32_t>(value);
}

// The Windows code pages the system's converters read for us (as "CP" and the number); 1252
// our own table reads, and code pages not listed we do not read.
constexpr unsigned kConvertedCodePages[] = {874, 932, 936, 949, 950, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258};

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// UTF-16 bytes (without their mark) as UTF-8; an odd last byte and lone surrogates become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  const auto unit = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char32_t>(bigEndian ? a << 8 | b : b << 8 | a);
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    char32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    AppendUtf8(out, cp);  // a lone surrogate becomes U+FFFD there
  }
  if (i < bytes.size()) AppendUtf8(out, 0xFFFD);
  return out;
}

// The text after a byte-order mark, as UTF-8; nothing when there is no mark.
std::optional<std::string> AfterByteOrderMark(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
  if (bytes.substr(0, 2) == "\xFF\xFE") return Utf16ToUtf8(bytes.substr(2), false);
  if (bytes.substr(0, 2) == "\xFE\xFF") return Utf16ToUtf8(bytes.substr(2), true);
  return std::nullopt;
}

bool IsLatin1Name(const std::string& charset) {
  return charset == "windows-1252" || charset == "cp1252" || charset == "iso-8859-1" || charset == "latin1" ||
         charset == "iso8859-1" || charset == "us-ascii" || charset == "ascii" || charset == "x-cp1252";
}

// A declared set as the system's converters know it, with the names browsers widen (GB2312
// read as GBK, Shift_JIS as Windows-932...).
std::string ConverterNameOf(const std::string& charset) {
  if (charset == "gb2312" || charset == "gbk" || charset == "x-gbk" || charset == "x-euc-cn") return "CP936";
  if (charset == "shift_jis" || charset == "x-sjis" || charset == "sjis" || charset == "ms_kanji") return "CP932";
  if (charset == "big5" || charset == "x-x-big5") return "CP950";
  if (charset == "euc-kr" || charset == "ks_c_5601-1987" || charset == "ks_c_5601") return "CP949";
  if (charset == "tis-620" || charset == "iso-8859-11" || charset == "windows-874") return "CP874";
  if (charset == "iso-8859-9") return "CP1254";
  return charset;
}

// How far the end of a reference is looked for: a reference is a few bytes long; a longer run
// of digits is still one (and names no character), but the search for its end stops somewhere.
constexpr std::size_t kReferenceSearch = 40;

// Walks `text`: each run of text between references goes to `literal`, and the name of each
// reference (what stands between "&" and ";") to `reference`, which says whether it took it; an
// "&" that starts no reference taken goes to `literal` as text.
template <class Literal, class Reference>
void ScanReferences(std::string_view text, Literal literal, Reference reference) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) break;
    literal(text.substr(i, amp - i));
    const std::size_t semicolon = text.substr(amp, kReferenceSearch).find(';');
    if (semicolon != std::string_view::npos && reference(text.substr(amp + 1, semicolon - 1))) {
      i = amp + semicolon + 1;
    } else {
      literal("&");
      i = amp + 1;
    }
  }
  if (i < text.size()) literal(text.substr(i));
}

}  // namespace

void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) codePoint = 0xFFFD;
  educa::AppendUtf8(out, codePoint);
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char c : bytes) AppendUtf8(out, Cp1252CodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string BytesToUtf8(std::string_view bytes) {
  return educa::IsValidUtf8(bytes) ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

std::string DecodeEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  ScanReferences(
      text, [&out](std::string_view literal) { out.append(literal); },
      [&out](std::string_view name) {
        const char32_t cp = ReferencedCodePoint(name);
        if (cp == 0) return false;
        AppendUtf8(out, cp);
        return true;
      });
  return out;
}

std::string DeclaredCharset(std::string_view html) {
  const std::string head = educa::AsciiLowered(html.substr(0, 4096));
  for (std::size_t meta = head.find("<meta"); meta != std::string::npos; meta = head.find("<meta", meta + 5)) {
    const std::size_t end = head.find('>', meta);
    const std::string_view tag =
        std::string_view(head).substr(meta, end == std::string::npos ? head.size() - meta : end - meta);
    const std::size_t charset = tag.find("charset");
    if (charset == std::string_view::npos) continue;
    std::size_t i = charset + 7;
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\n' || tag[i] == '\r')) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '"' || tag[i] == '\'')) ++i;
    const std::size_t start = i;
    const auto isNameChar = [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':' || c == '.';
    };
    while (i < tag.size() && isNameChar(tag[i])) ++i;
    if (i > start) return std::string(tag.substr(start, i - start));
  }
  return {};
}

std::optional<std::string> HtmlToUtf8(std::string_view html) {
  if (auto text = AfterByteOrderMark(html)) return text;
  const std::string charset = DeclaredCharset(html);
  if (charset.empty()) return BytesToUtf8(html);
  if (charset == "utf-8" || charset == "utf8") {
    return educa::IsValidUtf8(html) ? std::string(html) : Cp1252ToUtf8(html);
  }
  if (IsLatin1Name(charset)) return Cp1252ToUtf8(html);
  return std::nullopt;
}

unsigned CodePageOfLcid(std::uint32_t lcid) {
  const std::uint32_t language = lcid & 0x3FF;
  const std::uint32_t sublanguage = (lcid >> 10) & 0x3F;
  switch (language) {
    case 0x05:
    case 0x0E:
    case 0x15:
    case 0x18:
    case 0x1B:
    case 0x1C:
    case 0x24:
      return 1250;  // Czech, Hungarian, Polish, Romanian, Slovak, Albanian, Slovenian
    case 0x1A:      // Croatian, Bosnian (Latin) and Serbian (Latin); Serbian and Bosnian in Cyrillic
      return sublanguage == 0x03 || sublanguage == 0x07 || sublanguage == 0x08 ? 1251 : 1250;
    case 0x02:
    case 0x19:
    case 0x22:
    case 0x23:
    case 0x2F:
    case 0x3F:
    case 0x40:
    case 0x44:
    case 0x50:
    case 0x6D:
    case 0x85:
      return 1251;  // Bulgarian, Russian, Ukrainian, Belarusian, Macedonian, Kazakh, Kyrgyz, Tatar...
    case 0x2C:
    case 0x43:  // Azeri and Uzbek: Latin 1254, Cyrillic 1251
      return sublanguage == 0x02 ? 1251 : 1254;
    case 0x08:
      return 1253;  // Greek
    case 0x1F:
      return 1254;  // Turkish
    case 0x0D:
    case 0x3D:
      return 1255;  // Hebrew, Yiddish
    case 0x01:
    case 0x20:
    case 0x29:
    case 0x8C:  // Arabic, Urdu, Persian, Dari
      return 1256;
    case 0x25:
    case 0x26:
    case 0x27:
      return 1257;  // Estonian, Latvian, Lithuanian
    case 0x2A:
      return 1258;  // Vietnamese
    case 0x1E:
      return 874;  // Thai
    case 0x11:
      return 932;  // Japanese
    case 0x12:
      return 949;  // Korean
    case 0x04:     // Chinese: PRC and Singapore simplified, the rest traditional
      return sublanguage == 0x02 || sublanguage == 0x04 ? 936 : 950;
    default:
      return 1252;
  }
}

std::string CodePageToUtf8(std::string_view bytes, unsigned codePage) {
  if (IsAscii(bytes)) return std::string(bytes);
  if (std::find(std::begin(kConvertedCodePages), std::end(kConvertedCodePages), codePage) !=
      std::end(kConvertedCodePages)) {
    if (auto converted = platform::CharsetToUtf8(bytes, "CP" + std::to_string(codePage))) return std::move(*converted);
  }
  return Cp1252ToUtf8(bytes);
}

std::string TextToUtf8(std::string_view bytes, unsigned codePage) {
  if (auto text = AfterByteOrderMark(bytes)) return std::move(*text);
  if (!IsAscii(bytes) && educa::IsValidUtf8(bytes)) return std::string(bytes);
  return CodePageToUtf8(bytes, codePage);
}

namespace {

// The byte of Windows-1250 above 0x7F that stands for the character, 0 when none does.
unsigned char Cp1250Byte(char32_t codePoint) {
  // Windows-1250's bytes 0x80-0xFF whose characters lie past Latin-1.
  static constexpr std::pair<char16_t, unsigned char> kPastLatin1[] = {
      {0x0102, 0xC3}, {0x0103, 0xE3}, {0x0104, 0xA5}, {0x0105, 0xB9}, {0x0106, 0xC6}, {0x0107, 0xE6}, {0x010C, 0xC8},
      {0x010D, 0xE8}, {0x010E, 0xCF}, {0x010F, 0xEF}, {0x0110, 0xD0}, {0x0111, 0xF0}, {0x0118, 0xCA}, {0x0119, 0xEA},
      {0x011A, 0xCC}, {0x011B, 0xEC}, {0x0139, 0xC5}, {0x013A, 0xE5}, {0x013D, 0xBC}, {0x013E, 0xBE}, {0x0141, 0xA3},
      {0x0142, 0xB3}, {0x0143, 0xD1}, {0x0144, 0xF1}, {0x0147, 0xD2}, {0x0148, 0xF2}, {0x0150, 0xD5}, {0x0151, 0xF5},
      {0x0154, 0xC0}, {0x0155, 0xE0}, {0x0158, 0xD8}, {0x0159, 0xF8}, {0x015A, 0x8C}, {0x015B, 0x9C}, {0x015E, 0xAA},
      {0x015F, 0xBA}, {0x0160, 0x8A}, {0x0161, 0x9A}, {0x0162, 0xDE}, {0x0163, 0xFE}, {0x0164, 0x8D}, {0x0165, 0x9D},
      {0x016E, 0xD9}, {0x016F, 0xF9}, {0x0170, 0xDB}, {0x0171, 0xFB}, {0x0179, 0x8F}, {0x017A, 0x9F}, {0x017B, 0xAF},
      {0x017C, 0xBF}, {0x017D, 0x8E}, {0x017E, 0x9E}, {0x02C7, 0xA1}, {0x02D8, 0xA2}, {0x02D9, 0xFF}, {0x02DB, 0xB2},
      {0x02DD, 0xBD}, {0x2013, 0x96}, {0x2014, 0x97}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201A, 0x82}, {0x201C, 0x93},
      {0x201D, 0x94}, {0x201E, 0x84}, {0x2020, 0x86}, {0x2021, 0x87}, {0x2022, 0x95}, {0x2026, 0x85}, {0x2030, 0x89},
      {0x2039, 0x8B}, {0x203A, 0x9B}, {0x20AC, 0x80}, {0x2122, 0x99},
  };
  const auto* found = std::lower_bound(std::begin(kPastLatin1), std::end(kPastLatin1), codePoint,
                                       [](const auto& entry, char32_t wanted) { return entry.first < wanted; });
  return found != std::end(kPastLatin1) && found->first == codePoint ? found->second : 0;
}

bool IsSingleByteCodePage(unsigned codePage) { return codePage == 874 || (codePage >= 1250 && codePage <= 1258); }

// Whether one of the code page's bytes 0x80-0xFF is the character; `highHalf` keeps those bytes
// read, for the next question.
bool HighHalfHas(std::optional<std::string>& highHalf, unsigned codePage, char32_t codePoint) {
  if (!highHalf) {
    std::string bytes;
    for (int byte = 0x80; byte <= 0xFF; ++byte) bytes.push_back(static_cast<char>(byte));
    highHalf = CodePageToUtf8(bytes, codePage);
  }
  std::string character;
  AppendUtf8(character, codePoint);
  return highHalf->find(character) != std::string::npos;
}

}  // namespace

std::string DecodeCodePageText(std::string_view text, unsigned codePage) {
  std::string out;
  std::string pending;  // bytes of the code page not yet converted
  out.reserve(text.size());
  const auto flush = [&] {
    out += CodePageToUtf8(pending, codePage);
    pending.clear();
  };
  std::optional<std::string> ownHighHalf;  // the file's bytes 0x80-0xFF, as UTF-8, read once
  ScanReferences(
      text, [&pending](std::string_view literal) { pending.append(literal); },
      [&](std::string_view name) {
        const std::uint32_t number = ReferencedNumber(name);
        if (number == 0) return false;
        if (number >= 0x80 && number <= 0xFF) {
          pending.push_back(static_cast<char>(number));
        } else if (const unsigned char byte = name[0] == '#' ? 0 : Cp1250Byte(static_cast<char32_t>(number));
                   byte != 0 && IsSingleByteCodePage(codePage) && codePage != 1250 && codePage != 1252 &&
                   !HighHalfHas(ownHighHalf, codePage, static_cast<char32_t>(number))) {
          pending.push_back(static_cast<char>(byte));
        } else {
          flush();
          AppendUtf8(out, ReferencedCodePoint(name));
        }
        return true;
      });
  flush();
  return out;
}

std::string Latin1AsCodePage(std::string_view utf8, unsigned codePage) {
  if (codePage == 1252 || IsAscii(utf8) || !educa::IsValidUtf8(utf8)) return std::string(utf8);
  std::string bytes;
  bytes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      bytes.push_back(static_cast<char>(lead));
    } else if ((lead == 0xC2 || lead == 0xC3) && i + 1 < utf8.size()) {
      bytes.push_back(static_cast<char>((lead & 0x03) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F)));
    } else {
      return std::string(utf8);  // a character past U+00FF: the text means what it says
    }
  }
  return CodePageToUtf8(bytes, codePage);
}

std::string PageToUtf8(std::string_view html, unsigned codePage) {
  if (auto text = AfterByteOrderMark(html)) return std::move(*text);
  const std::string charset = DeclaredCharset(html);
  if (charset == "utf-8" || charset == "utf8") {
    if (educa::IsValidUtf8(html)) return std::string(html);
  } else if (IsLatin1Name(charset)) {
    return Cp1252ToUtf8(html);
  } else if (charset == "unicode" || charset.starts_with("utf-16")) {
    // A declaration read as ASCII is not in UTF-16, whatever it says: the bytes tell.
  } else if (!charset.empty()) {
    // A page whose declaration some converter knows; a set unknown, or bytes it does not
    // take whole, fall to the file's code page.
    if (auto converted = platform::CharsetToUtf8(html, ConverterNameOf(charset))) return std::move(*converted);
  }
  return TextToUtf8(html, codePage);
}

}  // namespace educa::hhctrl
