// SPDX-License-Identifier: GPL-3.0-or-later
// The gradient panel of the Win32 window (window class "TDraw3D"): a vertical three-colour
// gradient painted through an off-screen buffer, behind labels that show it through.
#pragma once

#include "platform/Win32.h"
#include "ui/form/FormLayout.h"

namespace educa::ui::win32 {

inline constexpr wchar_t kGradientPanelClass[] = L"TDraw3D";

// The most colour bands in each half of the gradient.
inline constexpr int kGradientBands = 256;

// The colour (0xRRGGBB) of row `row` of a panel `height` rows high: the top colour on the top
// row, the middle colour half-way down, the bottom colour on the bottom row, blended per
// channel in at most kGradientBands steps in each half.
layout::Rgb GradientRowColour(const layout::PanelSettings& panel, int row, int height);

// Registers the panel's window class; once per process, before the first panel is created.
void RegisterGradientPanelClass(HINSTANCE instance);

// A panel of `settings` at `bounds` in `parent`, hidden unless the settings make it visible.
// Its controls are reached by Tab (WS_EX_CONTROLPARENT), and what they report (clicks, focus)
// goes on to `parent`.
HWND CreateGradientPanel(HWND parent, int id, const layout::PanelSettings& settings, RECT bounds);

// The text colour of a label on a panel; the label's own background is the panel's gradient.
void SetLabelTextColour(HWND label, COLORREF colour);

}  // namespace educa::ui::win32
