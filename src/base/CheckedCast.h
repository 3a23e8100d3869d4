// SPDX-License-Identifier: GPL-3.0-or-later
// The one narrowing of integers read from files: a value that does not fit is an error, never a wrap.
#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace educa {

// `value` as a `To`, or std::range_error when it does not fit. Signed and unsigned mix safely
// (a negative value never fits an unsigned type).
template <typename To, typename From>
constexpr To checked_cast(From value) {
  static_assert(std::is_integral_v<To> && std::is_integral_v<From>, "checked_cast is for integers");
  if (!std::in_range<To>(value)) {
    throw std::range_error("Valor fuera del intervalo admitido: " + std::to_string(value));
  }
  return static_cast<To>(value);
}

}  // namespace educa
