// SPDX-License-Identifier: GPL-3.0-or-later
// Messages for the system's wide-character functions: UTF-8 that may quote an ANSI path.
#include "platform/Win32.h"

#include <algorithm>
#include <cstddef>

namespace platform::win32 {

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

bool WriteMessage(HANDLE output, std::string_view text) {
  DWORD mode = 0;
  if (!::GetConsoleMode(output, &mode)) {
    DWORD written = 0;
    return ::WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0 &&
           written == text.size();
  }
  // In pieces: older consoles take no more than 64 KB in one call. No piece ends between the
  // two halves of a surrogate pair.
  const std::wstring wide = WideFromMessage(text);
  constexpr std::size_t kPiece = 8192;
  for (std::size_t at = 0; at < wide.size();) {
    std::size_t length = std::min(kPiece, wide.size() - at);
    if (at + length < wide.size() && IS_HIGH_SURROGATE(wide[at + length - 1])) --length;
    DWORD written = 0;
    if (!::WriteConsoleW(output, wide.data() + at, static_cast<DWORD>(length), &written, nullptr) || written == 0) {
      return false;
    }
    at += written;
  }
  return true;
}

}  // namespace platform::win32
