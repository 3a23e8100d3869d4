// SPDX-License-Identifier: GPL-3.0-or-later
// Text as help files carry it: UTF-8 or Windows-1252 bytes, with HTML character references.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hhctrl {

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Windows-1252 bytes to UTF-8. The five bytes Windows-1252 leaves unassigned become the C1
// controls of the same number, as Windows converts them.
std::string Cp1252ToUtf8(std::string_view bytes);

// The bytes as UTF-8: kept when they already are UTF-8, else read as Windows-1252.
std::string BytesToUtf8(std::string_view bytes);

// Appends the code point as UTF-8; one that no character may have becomes U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);

// Replaces the character references (&amp; &aacute; &#243; &#xF3;) in UTF-8 text. An unknown
// name, or an ampersand that starts no reference, stays as it is.
std::string DecodeEntities(std::string_view text);

// The character set an HTML page declares in its first kilobytes (<meta charset="..."> or
// <meta http-equiv="Content-Type" content="text/html; charset=...">), in lower case; "" when
// it declares none.
std::string DeclaredCharset(std::string_view html);

// A page's bytes as UTF-8, decoded as it declares when that is UTF-8, Windows-1252 or one of
// the Latin-1 names (which browsers read as Windows-1252), and as UTF-8 or else Windows-1252
// when it declares nothing. A page that says UTF-8 but is not is read as Windows-1252. Returns
// nothing for any other declared set, which the caller decodes.
std::optional<std::string> HtmlToUtf8(std::string_view html);

}  // namespace hhctrl
