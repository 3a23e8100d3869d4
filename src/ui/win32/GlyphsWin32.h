// SPDX-License-Identifier: GPL-3.0-or-later
// The bitmap buttons of the Win32 window: a standard BUTTON, drawn by us with its glyph left
// of its caption. The glyphs are drawn at run time rather than shipped.
#pragma once

#include "platform/Win32.h"

#include <string_view>

namespace educa::ui::win32 {

enum class Glyph {
  None,
  CheckMark,  // a green check mark, grey when the button is disabled: the accept kind
  OpenDoor,   // an open door: the close kind
};

// The glyphs' size, in pixels.
inline constexpr int kGlyphSize = 16;

// A push button (class BUTTON, owner-drawn) with `caption`, which WM_GETTEXT reads and whose
// "&" marks the mnemonic, and `glyph` left of it. It reports its focus to its parent
// (BS_NOTIFY) and is reached by Tab.
HWND CreateBitmapButton(HWND parent, int id, std::string_view caption, Glyph glyph, RECT bounds, HFONT font,
                        bool visible);

// Draws a button made by CreateBitmapButton, for its parent's WM_DRAWITEM: the raised face
// (sunken while pressed), a dark frame and the focus rectangle while it holds the focus, then
// glyph and caption centred together, 4 pixels apart. It goes through an off-screen buffer.
void DrawBitmapButton(const DRAWITEMSTRUCT& item);

// The glyph as a kGlyphSize square, 32-bit top-down DIB section with premultiplied alpha, for
// AlphaBlend; anti-aliased by drawing it four times as large and averaging. Null for None.
// The bitmaps are made once and live as long as the process.
HBITMAP GlyphBitmap(Glyph glyph, bool enabled);

}  // namespace educa::ui::win32
