// SPDX-License-Identifier: GPL-3.0-or-later
// The narrowing of file integers: values that do not fit are errors, never wrapped.
#include "base/CheckedCast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace educa {
namespace {

// Values right at the target type's edges are kept unchanged, including the int32 minimum taken
// from an int64.
TEST(DbfCheckedCast, KeepsValuesThatFit) {
  EXPECT_EQ(checked_cast<std::uint8_t>(255), 255);
  EXPECT_EQ(checked_cast<std::int32_t>(std::int64_t{-2147483648LL}), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(checked_cast<std::size_t>(std::uint32_t{4294967295u}), 4294967295u);
}

// Each case lies just outside the target's range in one direction. Sign changes (-1 to unsigned,
// 2^31 to int32) are refused, never wrapped.
TEST(DbfCheckedCast, RefusesValuesThatDoNotFit) {
  EXPECT_THROW(checked_cast<std::uint8_t>(256), std::range_error);
  EXPECT_THROW(checked_cast<std::uint32_t>(-1), std::range_error);
  EXPECT_THROW(checked_cast<std::int32_t>(std::uint32_t{2147483648u}), std::range_error);
  EXPECT_THROW(checked_cast<std::uint16_t>(std::int64_t{1} << 40), std::range_error);
  // The message must give the refused value in decimal, sign included. ADD_FAILURE reports the
  // case where no exception was thrown.
  try {
    checked_cast<std::uint8_t>(-5);
    ADD_FAILURE() << "-5 fits no uint8_t";
  } catch (const std::range_error& error) {
    EXPECT_STREQ(error.what(), "Valor fuera del intervalo admitido: -5");
  }
}

}  // namespace
}  // namespace educa
