// SPDX-License-Identifier: GPL-3.0-or-later
// The command line as the host writes it, split into the parameters the program counts.
#include "platform/CommandLine.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace {

using Parameters = std::vector<std::string>;

// One row: the command line as written, and the parameters SplitCommandLine must give for it, in
// order.
struct SplitCase {
  const char* name;
  std::string line;
  Parameters expected;
};

// Cases are named in test listings by their name alone.
void PrintTo(const SplitCase& row, std::ostream* out) { *out << row.name; }

class SplitCommandLine : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLine, GivesTheParametersTheHostMeant) {
  // The whole vector is compared, so a missing, extra or reordered parameter fails, and so does an
  // empty string left where nothing should be counted.
  EXPECT_EQ(educa::platform::SplitCommandLine(GetParam().line), GetParam().expected);
}

// Blanks, tabs and control bytes such as \x01 and \x1F all separate parameters. Quotes are removed
// wherever they stand, and a pair with nothing between them gives no parameter of its own. Bytes
// at 0x80 and above, such as \xC2\xA0, are not separators. The last row is built with an explicit
// length of 7, so the NUL and "dos" really reach SplitCommandLine, which stops at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLine,
    testing::Values(SplitCase{"nothing", "", {}}, SplitCase{"blanks_only", "   \t ", {}},
                    SplitCase{"action_and_handle", "importar 000A04F2", {"importar", "000A04F2"}},
                    SplitCase{"runs_of_blanks_tabs_and_controls", " importar\t\x01\x1F  a04f2 ", {"importar", "a04f2"}},
                    SplitCase{"empty_quoted_parameter_is_not_counted", "importar \"\"", {"importar"}},
                    SplitCase{"empty_quotes_before_a_parameter_are_skipped", "\"\"importar", {"importar"}},
                    SplitCase{"quoted_blank_is_kept", "\"imp ortar\" 1A2B", {"imp ortar", "1A2B"}},
                    SplitCase{"quotes_inside_a_word_are_dropped", "imp\"or\"tar", {"importar"}},
                    SplitCase{"empty_quotes_inside_a_word", "a\"\"b", {"ab"}},
                    SplitCase{"unclosed_quote_runs_to_the_end", "\"importar 1A2B", {"importar 1A2B"}},
                    SplitCase{"three_parameters", "importar 1A2B otra", {"importar", "1A2B", "otra"}},
                    SplitCase{"multibyte_characters_stay_whole", "acción\xC2\xA0x ñ", {"acción\xC2\xA0x", "ñ"}},
                    SplitCase{"nul_ends_the_line", std::string("uno\0dos", 7), {"uno"}}),
    test_support::CaseName{});

struct JoinCase {
  const char* name;
  Parameters arguments;
  Parameters expected;
};

// Cases are named in test listings by their name alone.
void PrintTo(const JoinCase& row, std::ostream* out) { *out << row.name; }

class ArgumentsOfAPosixProcess : public testing::TestWithParam<JoinCase> {};

// A POSIX process gets its arguments already separated; they count as the host quoting each.
TEST_P(ArgumentsOfAPosixProcess, CountAsTheQuotedCommandLine) {
  // JoinArguments feeds straight into SplitCommandLine, so the expected lists show what survives
  // the round trip: an empty argument disappears and quote characters inside an argument are lost,
  // while a blank inside one is kept.
  EXPECT_EQ(educa::platform::SplitCommandLine(educa::platform::JoinArguments(GetParam().arguments)),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentsOfAPosixProcess,
    testing::Values(JoinCase{"none", {}, {}}, JoinCase{"two", {"importar", "1A2B"}, {"importar", "1A2B"}},
                    JoinCase{"empty_argument_is_not_counted", {"importar", ""}, {"importar"}},
                    JoinCase{"blank_inside_is_kept", {"imp ortar"}, {"imp ortar"}},
                    JoinCase{"quote_characters_are_dropped", {"\"importar\"", "1A2B"}, {"importar", "1A2B"}}),
    test_support::CaseName{});

TEST(ParamStr, ZeroIsTheProgramsOwnPath) {
  const std::string self = educa::platform::ParamStr(0);
  // Holds only while the test binary is built under the name platform_test; the streamed value
  // shows the actual path when it fails.
  EXPECT_TRUE(self.ends_with("/platform_test")) << self;
  // A leading '/' shows that index 0 gives an absolute path, not the name as typed.
  EXPECT_EQ(self.front(), '/');
}

TEST(ParamStr, PastTheLastParameterIsEmpty) {
  // Index ParamCount() is the last parameter, so ParamCount() + 1 is one past it; a past-the-end
  // index and a negative index both give an empty string rather than failing.
  EXPECT_EQ(educa::platform::ParamStr(educa::platform::ParamCount() + 1), "");
  EXPECT_EQ(educa::platform::ParamStr(-1), "");
}

}  // namespace
