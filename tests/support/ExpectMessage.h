// SPDX-License-Identifier: GPL-3.0-or-later
// "Fails with exactly this message": the one way the tests check the text of an error.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace test_support {

// The text of the `Error` that `action` throws. When it throws nothing, or an exception of
// another type, the test fails and the text says so: "(no error)", "(other error) <text>".
template <typename Error, typename Action>
std::string MessageOf(Action&& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.what();
  } catch (const std::exception& error) {
    ADD_FAILURE() << "another exception: " << error.what();
    return std::string("(other error) ") + error.what();
  }
  ADD_FAILURE() << "no exception";
  return "(no error)";
}

}  // namespace test_support

// Expects `statement` to throw `exception_type` whose what() is exactly `message`.
#define EXPECT_THROW_MSG(statement, exception_type, message) \
  EXPECT_EQ(::test_support::MessageOf<exception_type>([&] { statement; }), std::string(message))
