// SPDX-License-Identifier: GPL-3.0-or-later
// The bitmap buttons of the Win32 window and their glyphs.
#include "ui/win32/GlyphsWin32.h"

#include "platform/Win32.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace educa::ui::win32 {

namespace {

constexpr int kScale = 4;                    // the glyph is drawn this much larger, then averaged
constexpr int kLarge = kGlyphSize * kScale;  // the side of the large drawing
constexpr int kGlyphSpacing = 4;             // between glyph and caption

// One colour of a glyph and the shape it covers, drawn in white on black at kScale times the
// glyph's size with whatever the shape selects into the device context.
struct Layer {
  COLORREF colour;
  std::function<void(HDC)> shape;
};

// A 32-bit top-down DIB section of `size` square; its pixels in `bits`.
HBITMAP Bitmap32(int size, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

// How much of each glyph pixel the shape covers, 0 to 255.
std::vector<int> Coverage(const std::function<void(HDC)>& shape) {
  std::vector<int> coverage(kGlyphSize * kGlyphSize, 0);
  void* bits = nullptr;
  HBITMAP large = Bitmap32(kLarge, &bits);
  if (!large) return coverage;
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ oldBitmap = ::SelectObject(dc, large);
  const RECT all{0, 0, kLarge, kLarge};
  ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
  HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
  shape(dc);
  ::GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  for (int y = 0; y < kLarge; ++y) {
    for (int x = 0; x < kLarge; ++x) {
      coverage[static_cast<std::size_t>((y / kScale) * kGlyphSize + x / kScale)] +=
          static_cast<int>(pixels[y * kLarge + x] & 0xFF);
    }
  }
  for (int& value : coverage) value /= kScale * kScale;
  ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, oldPen);
  ::SelectObject(dc, oldBitmap);
  ::DeleteDC(dc);
  ::DeleteObject(large);
  return coverage;
}

// The layers, one over the other, as premultiplied BGRA pixels.
HBITMAP Compose(std::initializer_list<Layer> layers) {
  std::array<double, 4 * kGlyphSize * kGlyphSize> pixel{};  // B, G, R, A, premultiplied, 0-1
  for (const Layer& layer : layers) {
    const std::vector<int> coverage = Coverage(layer.shape);
    const double channels[3] = {GetBValue(layer.colour) / 255.0, GetGValue(layer.colour) / 255.0,
                                GetRValue(layer.colour) / 255.0};
    for (std::size_t i = 0; i < coverage.size(); ++i) {
      const double alpha = coverage[i] / 255.0;
      for (std::size_t c = 0; c < 3; ++c) pixel[4 * i + c] = channels[c] * alpha + pixel[4 * i + c] * (1 - alpha);
      pixel[4 * i + 3] = alpha + pixel[4 * i + 3] * (1 - alpha);
    }
  }
  void* bits = nullptr;
  HBITMAP glyph = Bitmap32(kGlyphSize, &bits);
  if (!glyph) return nullptr;
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i < pixel.size(); ++i) out[i] = static_cast<std::uint8_t>(pixel[i] * 255.0 + 0.5);
  return glyph;
}

// A pen of `width` large pixels, round at its ends and corners, and the same in white.
struct WhitePen {
  explicit WhitePen(int width, DWORD ends = PS_ENDCAP_ROUND | PS_JOIN_ROUND) {
    const LOGBRUSH brush{BS_SOLID, RGB(255, 255, 255), 0};
    pen = ::ExtCreatePen(PS_GEOMETRIC | PS_SOLID | ends, static_cast<DWORD>(width), &brush, 0, nullptr);
  }
  ~WhitePen() { ::DeleteObject(pen); }
  WhitePen(const WhitePen&) = delete;
  WhitePen& operator=(const WhitePen&) = delete;
  HPEN pen;
};

// Runs `draw` with the white pen of `width` (or none) and the white brush (or none) selected.
void WithWhite(HDC dc, int penWidth, bool fill, const std::function<void()>& draw) {
  WhitePen pen(penWidth > 0 ? penWidth : 1);
  HGDIOBJ oldPen = ::SelectObject(dc, penWidth > 0 ? static_cast<HGDIOBJ>(pen.pen) : ::GetStockObject(NULL_PEN));
  HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(fill ? WHITE_BRUSH : NULL_BRUSH));
  draw();
  ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, oldPen);
}

HBITMAP MakeCheckMark(COLORREF colour) {
  // A stroke about 2.6 pixels wide through three points.
  return Compose({{colour, [](HDC dc) {
                     WithWhite(dc, 10, false, [dc] {
                       const POINT stroke[] = {{10, 34}, {26, 50}, {54, 14}};
                       ::Polyline(dc, stroke, 3);
                     });
                   }}});
}

HBITMAP MakeOpenDoor() {
  const POINT door[] = {{14, 6}, {38, 14}, {38, 62}, {14, 58}, {14, 6}};
  return Compose({
      // The door frame, dark inside where the door stands open.
      {RGB(0x20, 0x20, 0x20), [](HDC dc) { WithWhite(dc, 0, true, [dc] { ::Rectangle(dc, 14, 6, 51, 59); }); }},
      {RGB(0x40, 0x40, 0x40), [](HDC dc) { WithWhite(dc, 4, false, [dc] { ::Rectangle(dc, 14, 6, 50, 58); }); }},
      // The door itself, swung towards the viewer.
      {RGB(0xB0, 0x70, 0x30), [&door](HDC dc) { WithWhite(dc, 0, true, [&] { ::Polygon(dc, door, 4); }); }},
      {RGB(0x60, 0x38, 0x10), [&door](HDC dc) { WithWhite(dc, 4, false, [&] { ::Polyline(dc, door, 5); }); }},
      // The handle.
      {RGB(0xF0, 0xD0, 0x40), [](HDC dc) { WithWhite(dc, 0, true, [dc] { ::Ellipse(dc, 28, 32, 37, 41); }); }},
  });
}

// The glyphs, made at their first use and released when the program ends.
struct GlyphCache {
  HBITMAP checkMark = nullptr, checkMarkDisabled = nullptr, openDoor = nullptr;
  ~GlyphCache() {
    for (HBITMAP bitmap : {checkMark, checkMarkDisabled, openDoor})
      if (bitmap) ::DeleteObject(bitmap);
  }
};

GlyphCache& Glyphs() {
  static GlyphCache cache;
  return cache;
}

}  // namespace

HBITMAP GlyphBitmap(Glyph glyph, bool enabled) {
  GlyphCache& cache = Glyphs();
  switch (glyph) {
    case Glyph::CheckMark:
      if (enabled) {
        if (!cache.checkMark) cache.checkMark = MakeCheckMark(RGB(0x00, 0x80, 0x00));
        return cache.checkMark;
      }
      if (!cache.checkMarkDisabled) cache.checkMarkDisabled = MakeCheckMark(RGB(0x80, 0x80, 0x80));
      return cache.checkMarkDisabled;
    case Glyph::OpenDoor:
      if (!cache.openDoor) cache.openDoor = MakeOpenDoor();
      return cache.openDoor;
    case Glyph::None:
      break;
  }
  return nullptr;
}

HWND CreateBitmapButton(HWND parent, int id, std::string_view caption, Glyph glyph, RECT bounds, HFONT font,
                        bool visible) {
  const std::wstring text = platform::win32::Wide(caption);
  const DWORD style = WS_CHILD | WS_TABSTOP | BS_OWNERDRAW | BS_NOTIFY | (visible ? WS_VISIBLE : 0);
  HWND button =
      ::CreateWindowExW(0, L"BUTTON", text.c_str(), style, bounds.left, bounds.top, bounds.right - bounds.left,
                        bounds.bottom - bounds.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                        reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
  if (!button) return nullptr;
  // The glyph goes in the button's user data, which the button class leaves to us.
  ::SetWindowLongPtrW(button, GWLP_USERDATA, static_cast<LONG_PTR>(glyph));
  ::SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return button;
}

void DrawBitmapButton(const DRAWITEMSTRUCT& item) {
  const int width = item.rcItem.right - item.rcItem.left;
  const int height = item.rcItem.bottom - item.rcItem.top;
  if (width <= 0 || height <= 0) return;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool focused = (item.itemState & ODS_FOCUS) != 0;
  const bool enabled = (item.itemState & ODS_DISABLED) == 0;

  HDC dc = ::CreateCompatibleDC(item.hDC);
  HBITMAP buffer = ::CreateCompatibleBitmap(item.hDC, width, height);
  HGDIOBJ oldBitmap = ::SelectObject(dc, buffer);

  RECT face{0, 0, width, height};
  ::FillRect(dc, &face, ::GetSysColorBrush(COLOR_BTNFACE));
  if (focused) {
    // The button that Enter presses wears a dark frame, as a default button does.
    ::FrameRect(dc, &face, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::InflateRect(&face, -1, -1);
  }
  ::DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));

  // The caption and the glyph, centred together; pressed, they move one pixel down and right.
  wchar_t caption[128] = {};
  ::GetWindowTextW(item.hwndItem, caption, static_cast<int>(std::size(caption)));
  auto* font = reinterpret_cast<HFONT>(::SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = ::SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT));
  const UINT prefix = (item.itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0;
  RECT measured{0, 0, 0, 0};
  ::DrawTextW(dc, caption, -1, &measured, DT_CALCRECT | DT_SINGLELINE | prefix);
  const auto glyph = static_cast<Glyph>(::GetWindowLongPtrW(item.hwndItem, GWLP_USERDATA));
  HBITMAP glyphBitmap = GlyphBitmap(glyph, enabled);
  const int glyphWidth = glyphBitmap ? kGlyphSize + kGlyphSpacing : 0;
  const int shift = pressed ? 1 : 0;
  const int left = (width - glyphWidth - measured.right) / 2 + shift;
  if (glyphBitmap) {
    HDC glyphDc = ::CreateCompatibleDC(dc);
    HGDIOBJ oldGlyph = ::SelectObject(glyphDc, glyphBitmap);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::AlphaBlend(dc, left, (height - kGlyphSize) / 2 + shift, kGlyphSize, kGlyphSize, glyphDc, 0, 0, kGlyphSize,
                 kGlyphSize, blend);
    ::SelectObject(glyphDc, oldGlyph);
    ::DeleteDC(glyphDc);
  }
  RECT text{left + glyphWidth, shift, left + glyphWidth + measured.right, height + shift};
  ::SetBkMode(dc, TRANSPARENT);
  if (enabled) {
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    ::DrawTextW(dc, caption, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | prefix);
  } else {
    // Disabled text is engraved: a light copy one pixel down and right, the grey text above.
    RECT light = text;
    ::OffsetRect(&light, 1, 1);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    ::DrawTextW(dc, caption, -1, &light, DT_SINGLELINE | DT_VCENTER | DT_LEFT | prefix);
    ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
    ::DrawTextW(dc, caption, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | prefix);
  }
  if (focused && (item.itemState & ODS_NOFOCUSRECT) == 0) {
    RECT focus = face;
    ::InflateRect(&focus, -3, -3);
    ::DrawFocusRect(dc, &focus);
  }
  ::SelectObject(dc, oldFont);

  ::BitBlt(item.hDC, item.rcItem.left, item.rcItem.top, width, height, dc, 0, 0, SRCCOPY);
  ::SelectObject(dc, oldBitmap);
  ::DeleteObject(buffer);
  ::DeleteDC(dc);
}

}  // namespace educa::ui::win32
