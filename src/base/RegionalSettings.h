// SPDX-License-Identifier: GPL-3.0-or-later
// The user's formats for numbers, dates and times, as the export needs them.
#pragma once

#include <array>
#include <string>

namespace educa {

// Filled from the user's locale by the platform layer; the defaults are those of a system
// whose settings cannot be read.
struct RegionalSettings {
  std::string decimalSeparator = ".";
  // The short date pattern: d, dd (day), ddd, dddd (day name), M, MM (month), MMM, MMMM
  // (month name), yy, yyyy (year); anything else, and text between single quotes, stands as it
  // is (the locale's date separator among it).
  std::string shortDatePattern = "dd/MM/yyyy";
  std::array<std::string, 12> shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> longMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                "July",    "August",   "September", "October", "November", "December"};
  // From Monday.
  std::array<std::string, 7> shortDayNames = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  std::array<std::string, 7> longDayNames = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                             "Friday", "Saturday", "Sunday"};
  std::string timeSeparator = ":";
  bool timeLeadingZero = true;  // 09:05:00 rather than 9:05:00
  bool twelveHour = false;
  std::string amDesignator = "AM";
  std::string pmDesignator = "PM";
  bool designatorFirst = false;  // the morning or afternoon marker before the time
};

}  // namespace educa
