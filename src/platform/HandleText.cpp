// SPDX-License-Identifier: GPL-3.0-or-later
// The host window handle as the host writes it on the command line: hexadecimal digits.
#include "platform/HandleText.h"

#include "base/Ascii.h"

namespace educa::platform {

ConversionError::ConversionError(const std::string& text)
    : std::runtime_error("'" + text + "' no es un valor entero válido") {}

HostWindowMissing::HostWindowMissing(const std::string& handleText)
    : std::runtime_error("No existe la ventana de Plenhora con identificador " + handleText +
                         "; el programa no se puede integrar en ella") {}

std::uint32_t HandleFromText(std::string_view digits) {
  const auto fail = [&]() -> ConversionError { return ConversionError("$" + std::string(digits)); };
  if (digits.empty()) throw fail();
  std::uint64_t value = 0;
  for (const char c : digits) {
    const int digit = educa::HexDigitValue(c);
    if (digit < 0) throw fail();
    value = value * 16 + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFu) throw fail();  // a ninth significant digit
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace educa::platform
