// SPDX-License-Identifier: GPL-3.0-or-later
// The user's regional settings on Windows. Under Wine the user's locale comes from the
// environment (LC_ALL), so CTest runs this program once per locale of the table below.
#include "platform/UserRegionalSettings.h"

#include "export/ExportRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct LocaleCase {
  const char* locale;  // LC_ALL
  const char* decimalSeparator;
  const char* januaryName;
  const char* mondayName;
  const char* fecha;  // the document's date and time for 5 March 2026, 9:07:08 and 21:07:08
};

// What each locale the tests run under must give (Wine's locale data: its es-ES short date is
// d/M/yyyy).
constexpr LocaleCase kLocales[] = {
    {"es_ES.UTF-8", ",", "enero", "lunes", "5/3/2026 9:07:08|5/3/2026 21:07:08"},
    {"en_US.UTF-8", ".", "January", "Monday", "3/5/2026 9:07:08 AM|3/5/2026 9:07:08 PM"},
};

TEST(RegionalSettingsWin32, FollowTheUsersLocale) {
  const char* locale = std::getenv("LC_ALL");
  ASSERT_NE(locale, nullptr) << "run with LC_ALL set to one of the locales above";
  const LocaleCase* expected = nullptr;
  for (const LocaleCase& c : kLocales) {
    if (std::string_view(c.locale) == locale) expected = &c;
  }
  ASSERT_NE(expected, nullptr) << "no expectations for LC_ALL=" << locale;

  const educa::RegionalSettings settings = educa::platform::UserRegionalSettings();
  EXPECT_EQ(settings.decimalSeparator, expected->decimalSeparator);
  EXPECT_EQ(settings.longMonthNames[0], expected->januaryName);
  EXPECT_EQ(settings.longDayNames[0], expected->mondayName);
  EXPECT_EQ(settings.timeSeparator, ":");
  EXPECT_FALSE(settings.shortDatePattern.empty());
  // Date pattern and separator, the clock, leading zeros and the markers, all at once.
  EXPECT_EQ(
      educa::FechaText({2026, 3, 5, 9, 7, 8}, settings) + "|" + educa::FechaText({2026, 3, 5, 21, 7, 8}, settings),
      expected->fecha);
}

}  // namespace
