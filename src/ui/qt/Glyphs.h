// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures on the window's buttons, drawn rather than shipped.
#pragma once

#include <QIcon>

namespace educa::ui {

// A green check mark, grey when the button is disabled: the accept kind of button.
QIcon CheckMarkGlyph();

// An open door: the close kind of button.
QIcon OpenDoorGlyph();

}  // namespace educa::ui
