// SPDX-License-Identifier: GPL-3.0-or-later
// Number, whole-number, date and time texts as the exchange document writes them.
#include "export/ValueText.h"
#include "support/ExpectMessage.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

namespace {

// Spanish regional settings: a comma as the decimal separator and a day-first date pattern, with
// every other field at its default. The number tests expect their comma texts under these
// settings.
educa::RegionalSettings Spain() {
  educa::RegionalSettings settings;
  settings.decimalSeparator = ",";
  settings.shortDatePattern = "dd/MM/yyyy";
  return settings;
}

// One number case. `name` names the test instance through CaseName and PrintTo. `comma` is the
// expected text under Spain(). The test builds the point variant from it by swapping the
// separator.
struct FloatCase {
  const char* name;
  double value;
  const char* comma;  // with "," as the separator
};
// gtest calls this to print a parameter in failure messages, so a failing case shows its name
// rather than the raw bytes of the struct.
void PrintTo(const FloatCase& row, std::ostream* out) { *out << row.name; }

class NumberText : public testing::TestWithParam<FloatCase> {};

// Each case is checked twice. First under Spain(), then under default RegionalSettings, which the
// second expectation requires to use a point. For example, 2.5 gives "2,5" and then "2.5".
TEST_P(NumberText, HasFifteenDigitsAndTheLocalesSeparator) {
  EXPECT_EQ(educa::FloatText(GetParam().value, Spain()), GetParam().comma);
  // The same digits with a point where the locale has one.
  std::string point = GetParam().comma;
  // Swapping every comma is enough because no expected text holds a comma other than the decimal
  // one. For example, "1,23456789012346E17" becomes "1.23456789012346E17".
  for (char& c : point) c = c == ',' ? '.' : c;
  EXPECT_EQ(educa::FloatText(GetParam().value, educa::RegionalSettings{}), point);
}

// The C library's numeric locale set to `name` for the scope, from the locales the build made
// (LOCALE_DIR) or the system's; inactive where there is no such locale.
class CLibraryNumericLocale {
 public:
  // setlocale with nullptr only queries the current numeric locale. Its name is copied into a
  // string because a later setlocale call may overwrite the text the returned pointer refers to.
  explicit CLibraryNumericLocale(const char* name) : previous_(std::setlocale(LC_NUMERIC, nullptr)) {
#if defined(LOCALE_DIR) && !defined(_WIN32)
    ::setenv("LOCPATH", LOCALE_DIR, 1);
#endif
    // setlocale returns null and leaves the locale unchanged when the name is unknown. Active()
    // then reports false, and the test skips.
    active_ = std::setlocale(LC_NUMERIC, name) != nullptr;
  }
  // The destructor always restores the saved locale, even when the change failed, and drops
  // LOCPATH again so later tests see the system's locales.
  ~CLibraryNumericLocale() {
    std::setlocale(LC_NUMERIC, previous_.c_str());
#if defined(LOCALE_DIR) && !defined(_WIN32)
    ::unsetenv("LOCPATH");
#endif
  }
  // Copies are refused because each copy would restore the saved locale on destruction. Two
  // restores could undo a locale set in between.
  CLibraryNumericLocale(const CLibraryNumericLocale&) = delete;
  CLibraryNumericLocale& operator=(const CLibraryNumericLocale&) = delete;
  bool Active() const { return active_; }

 private:
  std::string previous_;
  bool active_ = false;
};

// The text does not depend on the C library's locale, which the window's toolkit sets from the
// user's: under one whose decimal point is two bytes (Pashto's), the digits came out shifted.
TEST_P(NumberText, IsTheSameUnderACLibraryLocaleWithATwoByteDecimalPoint) {
  const CLibraryNumericLocale pashto("ps_AF.UTF-8");
  // The test skips when the locale is missing. It also skips when the locale exists but has a
  // one-byte decimal point, because then it would not exercise the case it guards.
  if (!pashto.Active() || std::strlen(std::localeconv()->decimal_point) < 2) {
    GTEST_SKIP() << "no locale ps_AF.UTF-8 with a two-byte decimal point here";
  }
  // The same comma text is expected under Spain() as in the first test. FloatText must ignore the
  // C library's numeric locale entirely.
  EXPECT_EQ(educa::FloatText(GetParam().value, Spain()), GetParam().comma);
}

// The cases mark the edges of plain notation. 0.0005 stays plain but 0.00005 turns into "5E-5".
// 999999999999999 (fifteen digits) stays plain but 1e15 turns into "1E15". Values are rounded to
// fifteen significant digits, so 0.1 + 0.2 prints as "0,3". Negative zero prints as "0".
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberText,
    testing::Values(FloatCase{"whole", 12, "12"}, FloatCase{"one", 1, "1"}, FloatCase{"a_half", 0.5, "0,5"},
                    FloatCase{"two_and_a_half", 2.5, "2,5"}, FloatCase{"negative", -0.75, "-0,75"},
                    FloatCase{"zero", 0, "0"}, FloatCase{"negative_zero", -0.0, "0"},
                    FloatCase{"smallest_plain", 0.0005, "0,0005"}, FloatCase{"first_scientific_below", 0.00005, "5E-5"},
                    FloatCase{"ten_to_the_fifteen", 1e15, "1E15"},
                    FloatCase{"largest_plain", 999999999999999, "999999999999999"}, FloatCase{"hundred", 100, "100"},
                    FloatCase{"one_third", 1.0 / 3, "0,333333333333333"},
                    FloatCase{"two_thirds", 2.0 / 3, "0,666666666666667"},
                    FloatCase{"rounded_to_fifteen_digits", 123456789012345678.0, "1,23456789012346E17"},
                    FloatCase{"negative_scientific", -1.5e-7, "-1,5E-7"},
                    FloatCase{"binary_noise_hidden", 0.1 + 0.2, "0,3"}, FloatCase{"thirty_point_seven", 30.7, "30,7"}),
    test_support::CaseName{});

// NaN and infinities come out as the names "NAN" and "-INF", with no digits and no decimal
// separator.
TEST(NumberText, SpecialValuesAreNamed) {
  EXPECT_EQ(educa::FloatText(std::numeric_limits<double>::quiet_NaN(), Spain()), "NAN");
  EXPECT_EQ(educa::FloatText(-std::numeric_limits<double>::infinity(), Spain()), "-INF");
}

struct WholeFloatCase {
  const char* name;
  double value;
  std::int32_t whole;
};
void PrintTo(const WholeFloatCase& row, std::ostream* out) { *out << row.name; }

class WholeFromFloat : public testing::TestWithParam<WholeFloatCase> {};

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2. Other values go to
// the nearest whole number: 30.7 gives 31 and 30.2 gives 30.
TEST_P(WholeFromFloat, RoundsToNearestAndHalvesToEven) {
  EXPECT_EQ(educa::WholeFromFloat(GetParam().value), GetParam().whole);
}

// Both int32 bounds are exactly representable as doubles and must be accepted, so the range check
// is inclusive at each end.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeFromFloat,
    testing::Values(WholeFloatCase{"above_half_up", 30.7, 31}, WholeFloatCase{"half_to_even_down", 2.5, 2},
                    WholeFloatCase{"half_to_even_up", 3.5, 4}, WholeFloatCase{"negative_half", -2.5, -2},
                    WholeFloatCase{"below_half_down", 30.2, 30}, WholeFloatCase{"largest", 2147483647.0, 2147483647},
                    WholeFloatCase{"smallest", -2147483648.0, INT32_MIN}),
    test_support::CaseName{});

// Out of range, the message writes the number as plain digits ("1000000000000"), not in scientific
// form. NaN, which fits no range, throws as well.
TEST(WholeFromFloat, OutsideTheRangeIsAnErrorNamingTheNumber) {
  EXPECT_THROW_MSG(educa::WholeFromFloat(1e12), educa::ConversionError, "'1000000000000' no es un valor entero válido");
  EXPECT_THROW(educa::WholeFromFloat(std::numeric_limits<double>::quiet_NaN()), educa::ConversionError);
}

// Shared by accepted and refused texts. For refused ones `whole` is unused and left at 0.
struct WholeTextCase {
  const char* name;
  const char* text;
  std::int32_t whole;
};
void PrintTo(const WholeTextCase& row, std::ostream* out) { *out << row.name; }

class WholeFromText : public testing::TestWithParam<WholeTextCase> {};

// Accepted forms include leading blanks, one sign and leading zeros. Hex is accepted with a "$",
// "x" or "0X" prefix, and hex digits of either case.
TEST_P(WholeFromText, ReadsTheNumberTheTextSpells) {
  EXPECT_EQ(educa::WholeFromText(GetParam().text), GetParam().whole);
}

// Hex text is taken as 32 bits as they stand. So "$FFFFFFFF" gives -1, and "-$10" negates the hex
// value to -16. Leading zeros do not count toward the limit: "$00000000FF" is 255.
INSTANTIATE_TEST_SUITE_P(Cases, WholeFromText,
                         testing::Values(WholeTextCase{"plain", "25", 25}, WholeTextCase{"leading_blanks", "   25", 25},
                                         WholeTextCase{"plus", "+7", 7}, WholeTextCase{"minus", "-7", -7},
                                         WholeTextCase{"leading_zeros", "0007", 7},
                                         WholeTextCase{"dollar_hex", "$1F", 31}, WholeTextCase{"x_hex", "x1f", 31},
                                         WholeTextCase{"zero_x_hex", "0X1F", 31},
                                         WholeTextCase{"negative_hex", "-$10", -16},
                                         WholeTextCase{"hex_bits_as_they_stand", "$FFFFFFFF", -1},
                                         WholeTextCase{"hex_leading_zeros", "$00000000FF", 255},
                                         WholeTextCase{"largest", "2147483647", 2147483647},
                                         WholeTextCase{"smallest", "-2147483648", INT32_MIN}),
                         test_support::CaseName{});

class WholeFromTextRejects : public testing::TestWithParam<WholeTextCase> {};

// The message quotes the text exactly as given, so an empty or all-blank text appears between the
// quotes as it is.
TEST_P(WholeFromTextRejects, WithTheTextInTheMessage) {
  EXPECT_THROW_MSG(educa::WholeFromText(GetParam().text), educa::ConversionError,
                   "'" + std::string(GetParam().text) + "' no es un valor entero válido");
}

// One past each int32 bound is refused in decimal. In hex, a ninth significant digit is refused
// ("$1FFFFFFFF"). Also refused: a blank inside the digits, a second sign, a lone prefix, a decimal
// separator of either kind, and an "h" suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeFromTextRejects,
    testing::Values(WholeTextCase{"empty", "", 0}, WholeTextCase{"blanks_only", "   ", 0},
                    WholeTextCase{"sign_only", "-", 0}, WholeTextCase{"decimal_point", "2.5", 0},
                    WholeTextCase{"decimal_comma", "2,5", 0}, WholeTextCase{"trailing_letter", "25a", 0},
                    WholeTextCase{"blank_inside", "2 5", 0}, WholeTextCase{"too_large", "2147483648", 0},
                    WholeTextCase{"too_small", "-2147483649", 0}, WholeTextCase{"dollar_only", "$", 0},
                    WholeTextCase{"nine_hex_digits", "$1FFFFFFFF", 0}, WholeTextCase{"two_signs", "--5", 0},
                    WholeTextCase{"h_suffix", "1Fh", 0}),
    test_support::CaseName{});

// A date pattern and the text it must give for 7 March 2026.
struct DateCase {
  const char* name;
  const char* pattern;
  const char* text;
};
void PrintTo(const DateCase& row, std::ostream* out) { *out << row.name; }

class DateText : public testing::TestWithParam<DateCase> {};

// The date is fixed at 7 March 2026, a Saturday, so each pattern letter shows up distinctly. d/dd
// give the day without or with a leading zero, and M/MM do the same for the month. yy keeps the
// last two digits of the year. MMM/MMMM and ddd/dddd give short and long names. Quoted text is
// copied as it stands.
TEST_P(DateText, FollowsTheShortDatePattern) {
  educa::RegionalSettings settings;
  settings.shortDatePattern = GetParam().pattern;
  EXPECT_EQ(educa::DateText(2026, 3, 7, settings), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DateText,
    testing::Values(DateCase{"spain_windows", "dd/MM/yyyy", "07/03/2026"}, DateCase{"spain_short", "d/M/yy", "7/3/26"},
                    DateCase{"iso", "yyyy-MM-dd", "2026-03-07"}, DateCase{"united_states", "M/d/yyyy", "3/7/2026"},
                    DateCase{"german", "dd.MM.yy", "07.03.26"}, DateCase{"quoted_text", "d 'de' M", "7 de 3"},
                    DateCase{"month_name", "d MMM yyyy", "7 Mar 2026"},
                    DateCase{"long_names", "dddd, d 'de' MMMM", "Saturday, 7 de March"},
                    DateCase{"short_day_name", "ddd dd", "Sat 07"}),
    test_support::CaseName{});

// By default, times use twenty-four hours, a leading zero and ":". Turning off the leading zero
// affects only the hour: minutes and seconds keep two digits. The separator is used between every
// pair of fields.
TEST(TimeText, TwentyFourHoursWithAndWithoutLeadingZero) {
  educa::RegionalSettings settings;
  EXPECT_EQ(educa::TimeText(9, 5, 3, settings), "09:05:03");
  settings.timeLeadingZero = false;
  EXPECT_EQ(educa::TimeText(9, 5, 3, settings), "9:05:03");
  settings.timeSeparator = ".";
  EXPECT_EQ(educa::TimeText(17, 0, 0, settings), "17.00.00");
}

// In twelve-hour form, hour 0 is shown as 12 with the AM marker, and hour 13 as 1 with PM.
// designatorFirst moves the marker before the time, separated by a blank, and a marker set in the
// settings replaces the default.
TEST(TimeText, TwelveHoursWithTheMarkerWhereTheLocalePutsIt) {
  educa::RegionalSettings settings;
  settings.twelveHour = true;
  settings.timeLeadingZero = false;
  EXPECT_EQ(educa::TimeText(0, 30, 0, settings), "12:30:00 AM");
  EXPECT_EQ(educa::TimeText(13, 5, 9, settings), "1:05:09 PM");
  settings.designatorFirst = true;
  settings.amDesignator = "上午";
  EXPECT_EQ(educa::TimeText(9, 0, 0, settings), "上午 9:00:00");
}

}  // namespace
