// SPDX-License-Identifier: GPL-3.0-or-later
// The user's regional settings on Windows. Under Wine the user's locale comes from the
// environment (LC_ALL), so CTest runs this program once per locale of the table below.
#include "platform/RegionalSettings.h"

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
};

// What each locale the tests run under must give.
constexpr LocaleCase kLocales[] = {
    {"es_ES.UTF-8", ",", "enero", "lunes"},
    {"en_US.UTF-8", ".", "January", "Monday"},
};

TEST(RegionalSettingsWin32, FollowTheUsersLocale) {
  const char* locale = std::getenv("LC_ALL");
  ASSERT_NE(locale, nullptr) << "run with LC_ALL set to one of the locales above";
  const LocaleCase* expected = nullptr;
  for (const LocaleCase& c : kLocales) {
    if (std::string_view(c.locale) == locale) expected = &c;
  }
  ASSERT_NE(expected, nullptr) << "no expectations for LC_ALL=" << locale;

  const educa::RegionalSettings settings = platform::UserRegionalSettings();
  EXPECT_EQ(settings.decimalSeparator, expected->decimalSeparator);
  EXPECT_EQ(settings.longMonthNames[0], expected->januaryName);
  EXPECT_EQ(settings.longDayNames[0], expected->mondayName);
  EXPECT_EQ(settings.timeSeparator, ":");
  EXPECT_FALSE(settings.shortDatePattern.empty());
}

}  // namespace
