// SPDX-License-Identifier: GPL-3.0-or-later
// Text as help files carry it: UTF-8, UTF-16 with a byte-order mark, or the Windows code page
// of the file's language, with HTML character references.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace educa::hhctrl {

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

// The Windows ANSI code page of a language identifier (LCID), as Windows gives it for the
// language's non-Unicode programs: 1250 for Polish, 1251 for Russian, 936 for Chinese (PRC),
// 950 for Chinese (Taiwan, Hong Kong), 932 for Japanese... and 1252 for the western languages
// and any identifier it does not know.
unsigned CodePageOfLcid(std::uint32_t lcid);

// Bytes in a Windows code page as UTF-8. A byte or sequence the code page does not define
// becomes U+FFFD; an unknown code page reads as Windows-1252.
std::string CodePageToUtf8(std::string_view bytes, unsigned codePage);

// The bytes of a text in the file's code page as UTF-8: after a byte-order mark as it says
// (UTF-8, UTF-16), else as UTF-8 when they hold non-ASCII and are valid UTF-8, else in the
// code page.
std::string TextToUtf8(std::string_view bytes, unsigned codePage);

// A text written in the code page with character references in it, as UTF-8. The help
// compiler's editors write a byte of the code page as the reference Latin-1 gives that byte
// ("&sup3;" for 0xB3, the Polish l with stroke in 1250): a reference to U+0080-U+00FF stands
// for that byte of the code page, and the bytes around it read together with it (a double-byte
// character may come as two references). Other editors name a byte by the letter Windows-1250
// gives it ("&Dstrok;" for 0xD0, the Russian Р in 1251): in a file of another one-byte code page
// that lacks the letter, such a name stands for that byte too. Other references mean their
// Unicode character.
std::string DecodeCodePageText(std::string_view text, unsigned codePage);

// A link as a page's HTML parser hands it over, UTF-8, read again by the rule above: when
// every character is at most U+00FF and some are above U+007F, those are bytes of the code page
// ("Ââå.htm" in a Russian file is "Вве.htm"). Anything else, and any text in Windows-1252,
// comes back as it is. For links that name no file as they stand.
std::string Latin1AsCodePage(std::string_view utf8, unsigned codePage);

// The character set an HTML page declares in its first kilobytes (<meta charset="..."> or
// <meta http-equiv="Content-Type" content="text/html; charset=...">), in lower case; "" when
// it declares none.
std::string DeclaredCharset(std::string_view html);

// A page's bytes as UTF-8. A byte-order mark (UTF-8, UTF-16) wins over any declaration.
// Otherwise decoded as the page declares when that is UTF-8, Windows-1252 or one of the Latin-1
// names (which browsers read as Windows-1252), and as UTF-8 or else Windows-1252 when it
// declares nothing. A page that says UTF-8 but is not is read as Windows-1252. Returns nothing
// for any other declared set, which the caller decodes.
std::optional<std::string> HtmlToUtf8(std::string_view html);

// A page's bytes as UTF-8, in a file whose code page is `codePage`: a byte-order mark first,
// then the declared set (any the system's converters know; "unicode" or UTF-16 declared in
// bytes that are not UTF-16 tells nothing), then, for a page that declares none or one nothing reads, UTF-8 when
// the bytes are valid UTF-8 with non-ASCII in them, else the file's code page.
std::string PageToUtf8(std::string_view html, unsigned codePage);

}  // namespace educa::hhctrl
