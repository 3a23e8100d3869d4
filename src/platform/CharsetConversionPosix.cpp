// SPDX-License-Identifier: GPL-3.0-or-later
// Character sets converted by iconv.
#include "platform/CharsetConversion.h"

#include <cerrno>

#include <iconv.h>

namespace educa::platform {

std::optional<std::string> CharsetToUtf8(std::string_view bytes, const std::string& charset) {
  iconv_t converter = iconv_open("UTF-8", charset.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  std::string out;
  out.reserve(bytes.size() * 3 / 2 + 16);
  char buffer[4096];
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* put = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(converter, &in, &inLeft, &put, &outLeft);
    out.append(buffer, static_cast<std::size_t>(put - buffer));
    if (result != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    out += kReplacement;  // EILSEQ: a byte the set does not define; EINVAL: cut at the end
    if (errno != EILSEQ) break;
    ++in;
    --inLeft;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  // Converters that wait for combining marks (1255, 1258) still hold the last character.
  char* put = buffer;
  std::size_t outLeft = sizeof buffer;
  iconv(converter, nullptr, nullptr, &put, &outLeft);
  out.append(buffer, static_cast<std::size_t>(put - buffer));
  iconv_close(converter);
  return out;
}

}  // namespace educa::platform
