// SPDX-License-Identifier: GPL-3.0-or-later
// Texts for the system's wide-character functions: messages are UTF-8, paths are ANSI.
#include "ui/win32/WideText.h"

#include "platform/Win32.h"

#include <cstddef>

namespace ui::win32 {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` (overlong forms,
// surrogates and values past U+10FFFF are not), or 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;                 // bytes the lead byte announces
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

void Append(std::wstring& out, UINT codePage, std::string_view bytes) {
  const int size = static_cast<int>(bytes.size());
  const int length = ::MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  if (length <= 0) return;
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(length));
  ::MultiByteToWideChar(codePage, 0, bytes.data(), size, out.data() + at, length);
}

}  // namespace

std::wstring WideFromMessage(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t start = 0;  // the first byte of the current run of UTF-8
  std::size_t i = 0;
  while (i < text.size()) {
    if (const std::size_t length = Utf8SequenceLength(text.substr(i)); length != 0) {
      i += length;
      continue;
    }
    Append(out, CP_UTF8, text.substr(start, i - start));
    // An ANSI character: one byte, or a lead byte and its trail byte in a double-byte page.
    std::size_t length = 1;
    if (::IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size()) length = 2;
    Append(out, CP_ACP, text.substr(i, length));
    i += length;
    start = i;
  }
  Append(out, CP_UTF8, text.substr(start));
  return out;
}

}  // namespace ui::win32
