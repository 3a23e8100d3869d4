// SPDX-License-Identifier: GPL-3.0-or-later
// The identifiers of the window program's own resources (src/app/win32/TransVeloraEDUCA.rc),
// shared by its resource script and its code: macros, for the resource compiler reads no more.
#pragma once

// The program's icon: 16, 32 and 48 pixels.
#define EDUCA_PROGRAM_ICON 1
