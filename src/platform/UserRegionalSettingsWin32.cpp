// SPDX-License-Identifier: GPL-3.0-or-later
// The user's formats for numbers, dates and times on Windows, from the regional settings
// (GetLocaleInfoEx): the values the form class library reads when the program starts.
#include "platform/UserRegionalSettings.h"

#include "platform/Win32.h"

#include <iterator>
#include <string>
#include <utility>

namespace educa::platform {

namespace {

// One setting of the user's locale, in UTF-8; nothing when it cannot be read.
std::string Setting(LCTYPE type) {
  wchar_t value[128] = {};
  const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, value, static_cast<int>(std::size(value)));
  if (length <= 1) return {};
  return win32::Utf8(std::wstring_view(value, static_cast<std::size_t>(length - 1)));
}

// A numeric setting ("0", "1"), or `fallback` when it cannot be read.
int NumericSetting(LCTYPE type, int fallback) {
  const std::string text = Setting(type);
  if (text.empty() || text[0] < '0' || text[0] > '9') return fallback;
  return text[0] - '0';
}

void Take(LCTYPE type, std::string& field) {
  if (std::string value = Setting(type); !value.empty()) field = std::move(value);
}

}  // namespace

std::string_view RegionalSettingsOrigin() { return " de Windows (Panel de control, Región)"; }

educa::RegionalSettings UserRegionalSettings() {
  educa::RegionalSettings settings;
  Take(LOCALE_SDECIMAL, settings.decimalSeparator);
  Take(LOCALE_SSHORTDATE, settings.shortDatePattern);
  // A "/" in the pattern stands for the date separator, as the form class library formats
  // dates: the separator set on its own wins over the one the pattern was written with.
  if (const std::string separator = Setting(LOCALE_SDATE); !separator.empty()) {
    std::string pattern;
    bool quoted = false;
    for (const char c : settings.shortDatePattern) {
      if (c == '\'') quoted = !quoted;
      if (c == '/' && !quoted) {
        pattern += separator;
      } else {
        pattern += c;
      }
    }
    settings.shortDatePattern = std::move(pattern);
  }
  for (int month = 0; month < 12; ++month) {
    Take(static_cast<LCTYPE>(LOCALE_SABBREVMONTHNAME1 + month),
         settings.shortMonthNames[static_cast<std::size_t>(month)]);
    Take(static_cast<LCTYPE>(LOCALE_SMONTHNAME1 + month), settings.longMonthNames[static_cast<std::size_t>(month)]);
  }
  // Monday first, in both.
  for (int day = 0; day < 7; ++day) {
    Take(static_cast<LCTYPE>(LOCALE_SABBREVDAYNAME1 + day), settings.shortDayNames[static_cast<std::size_t>(day)]);
    Take(static_cast<LCTYPE>(LOCALE_SDAYNAME1 + day), settings.longDayNames[static_cast<std::size_t>(day)]);
  }
  Take(LOCALE_STIME, settings.timeSeparator);
  settings.timeLeadingZero = NumericSetting(LOCALE_ITLZERO, 1) == 1;
  settings.twelveHour = NumericSetting(LOCALE_ITIME, 1) == 0;
  settings.designatorFirst = NumericSetting(LOCALE_ITIMEMARKPOSN, 0) == 1;
  // Markers may be empty on a 24-hour locale; they matter only on a 12-hour one.
  settings.amDesignator = Setting(LOCALE_S1159);
  settings.pmDesignator = Setting(LOCALE_S2359);
  return settings;
}

}  // namespace educa::platform
