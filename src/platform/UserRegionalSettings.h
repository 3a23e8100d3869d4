// SPDX-License-Identifier: GPL-3.0-or-later
// The user's formats for numbers, dates and times, read from the locale.
#pragma once

#include "base/RegionalSettings.h"

#include <string_view>

namespace educa::platform {

// The settings of the user's locale (LC_ALL, else LC_NUMERIC or LC_TIME, else LANG).
educa::RegionalSettings UserRegionalSettings();

// Where the user sets them, in words for a program's help, to follow "la configuración
// regional": " (LC_ALL, LC_NUMERIC, LC_TIME, LANG)" on a POSIX system, " de Windows (...)" there.
std::string_view RegionalSettingsOrigin();

}  // namespace educa::platform
