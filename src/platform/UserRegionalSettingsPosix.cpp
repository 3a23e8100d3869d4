// SPDX-License-Identifier: GPL-3.0-or-later
// The user's formats for numbers, dates and times on POSIX, read from the locale through QtCore.
#include "platform/UserRegionalSettings.h"

#include <QLocale>
#include <QRegularExpression>
#include <QString>

namespace educa::platform {

std::string_view RegionalSettingsOrigin() { return " (LC_ALL, LC_NUMERIC, LC_TIME, LANG)"; }

// Fills the settings from Qt's view of the system locale. Qt numbers months 1 to 12 and days 1 to
// 7 from Monday, so index 0 holds January and Monday. When the time pattern has no H or h, the
// time fields keep the values a new RegionalSettings starts with.
educa::RegionalSettings UserRegionalSettings() {
  const QLocale locale = QLocale::system();
  educa::RegionalSettings settings;
  settings.decimalSeparator = locale.decimalPoint().toStdString();
  settings.shortDatePattern = locale.dateFormat(QLocale::ShortFormat).toStdString();
  for (int month = 1; month <= 12; ++month) {
    settings.shortMonthNames[month - 1] = locale.monthName(month, QLocale::ShortFormat).toStdString();
    settings.longMonthNames[month - 1] = locale.monthName(month, QLocale::LongFormat).toStdString();
  }
  for (int day = 1; day <= 7; ++day) {
    settings.shortDayNames[day - 1] = locale.dayName(day, QLocale::ShortFormat).toStdString();
    settings.longDayNames[day - 1] = locale.dayName(day, QLocale::LongFormat).toStdString();
  }

  // The clock, the hours' width, the separator and the marker's place, from the time pattern.
  const QString time = locale.timeFormat(QLocale::ShortFormat);
  // Worked through "h:mm AP": the hour letter is at 0 and is lowercase, and the pattern has an
  // "ap", so the clock is twelve-hour. The next character is ':', so there is no leading zero. The
  // separator gathered from 1 stops at 'm' and is ":". The marker at 5 comes after the hour, so it
  // is not first.
  const auto hours = time.indexOf(QRegularExpression(QStringLiteral("[Hh]")));
  if (hours >= 0) {
    settings.twelveHour = time.at(hours) == u'h' && time.contains(QStringLiteral("ap"), Qt::CaseInsensitive);
    settings.timeLeadingZero = hours + 1 < time.size() && time.at(hours + 1) == time.at(hours);
    auto after = hours + (settings.timeLeadingZero ? 2 : 1);
    QString separator;
    while (after < time.size() && !QStringLiteral("mHhsAaPp' ").contains(time.at(after))) separator += time.at(after++);
    if (!separator.isEmpty()) settings.timeSeparator = separator.toStdString();
    const auto marker = time.indexOf(QStringLiteral("ap"), 0, Qt::CaseInsensitive);
    settings.designatorFirst = marker >= 0 && marker < hours;
  }
  settings.amDesignator = locale.amText().toStdString();
  settings.pmDesignator = locale.pmText().toStdString();
  return settings;
}

}  // namespace educa::platform
