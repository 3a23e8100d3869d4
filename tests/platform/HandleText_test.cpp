// SPDX-License-Identifier: GPL-3.0-or-later
// The host window handle read from its hexadecimal text.
#include "platform/HandleText.h"
#include "support/ExpectMessage.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <string>

namespace {

// One row: the text, and the 32-bit value HandleFromText must return for it.
struct Accepted {
  const char* name;
  const char* text;
  std::uint32_t handle;
};

// Cases are named in test listings by their name alone.
void PrintTo(const Accepted& row, std::ostream* out) { *out << row.name; }

class HandleTextAccepted : public testing::TestWithParam<Accepted> {};

TEST_P(HandleTextAccepted, GivesTheHandleBits) {
  EXPECT_EQ(educa::platform::HandleFromText(GetParam().text), GetParam().handle);
}

// Either letter case is accepted, and leading zeros do not count toward the limit of eight
// significant digits. FFFFFFFF and 80000000 come back as the same bits, read as unsigned with no
// sign applied.
INSTANTIATE_TEST_SUITE_P(Cases, HandleTextAccepted,
                         testing::Values(Accepted{"upper_case", "000A04F2", 0xA04F2},
                                         Accepted{"lower_case", "a04f2", 0xA04F2},
                                         Accepted{"leading_zeros", "000000001A2B", 0x1A2B}, Accepted{"zero", "0", 0},
                                         Accepted{"eight_digits", "FFFFFFFF", 0xFFFFFFFF},
                                         Accepted{"top_bit_kept_as_it_stands", "80000000", 0x80000000}),
                         test_support::CaseName{});

struct Rejected {
  const char* name;
  const char* text;
};

// Cases are named in test listings by their name alone.
void PrintTo(const Rejected& row, std::ostream* out) { *out << row.name; }

class HandleTextRejected : public testing::TestWithParam<Rejected> {};

TEST_P(HandleTextRejected, NamesTheTextWithItsDollar) {
  // The message puts a '$' before the text exactly as given, so the second_dollar row expects
  // '$$1A2B'.
  EXPECT_THROW_MSG(educa::platform::HandleFromText(GetParam().text), educa::platform::ConversionError,
                   "'$" + std::string(GetParam().text) + "' no es un valor entero válido");
}

// Only bare hexadecimal digits are accepted. Prefixes, signs, suffixes, a '$', blanks at either
// end and empty text are refused. So is 1FFFFFFFF: nine significant digits no longer fit in 32
// bits.
INSTANTIATE_TEST_SUITE_P(Cases, HandleTextRejected,
                         testing::Values(Rejected{"c_prefix", "0x1A2B"}, Rejected{"minus_sign", "-1A2B"},
                                         Rejected{"plus_sign", "+1A2B"}, Rejected{"h_suffix", "1A2Bh"},
                                         Rejected{"second_dollar", "$1A2B"}, Rejected{"leading_blank", " 1A2B"},
                                         Rejected{"trailing_blank", "1A2B "}, Rejected{"empty", ""},
                                         Rejected{"nine_significant_digits", "1FFFFFFFF"},
                                         Rejected{"not_hexadecimal", "1A2G"}),
                         test_support::CaseName{});

}  // namespace
