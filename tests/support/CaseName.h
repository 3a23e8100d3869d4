// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the cases of a parameterized test, in the style of the tests' own names.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace test_support {

// The words of a row's name in one CamelCase word, as test names are written: "lone high
// surrogate", "lone_high_surrogate" and "LoneHighSurrogate" all give LoneHighSurrogate. Any
// character other than a letter or digit separates words.
inline std::string CamelCase(std::string_view name) {
  std::string out;
  bool wordStart = true;
  for (const char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit) {
      wordStart = true;
      continue;
    }
    out += wordStart && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    wordStart = false;
  }
  return out;
}

// Names each case after its row's `name` field.
struct CaseName {
  template <typename Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return CamelCase(info.param.name);
  }
};

}  // namespace test_support
