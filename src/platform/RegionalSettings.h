// SPDX-License-Identifier: GPL-3.0-or-later
// The user's formats for numbers, dates and times, read from the locale.
#pragma once

#include "base/RegionalSettings.h"

namespace platform {

// The settings of the user's locale (LC_ALL, else LC_NUMERIC or LC_TIME, else LANG).
educa::RegionalSettings UserRegionalSettings();

}  // namespace platform
