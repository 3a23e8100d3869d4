// SPDX-License-Identifier: GPL-3.0-or-later
// The gradient panel of the Win32 window.
#include "ui/win32/GradientPanelWin32.h"

#include "ui/win32/GlyphsWin32.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace educa::ui::win32 {

namespace {

// What a panel keeps: its settings and the off-screen copy of its gradient, which both paints
// the panel and serves as the background brush of the labels on it.
struct PanelState {
  layout::PanelSettings settings;
  int width = 0, height = 0;  // of the buffer
  HBITMAP buffer = nullptr;
  HBRUSH background = nullptr;

  ~PanelState() { Release(); }
  void Release() {
    if (background) ::DeleteObject(background);
    if (buffer) ::DeleteObject(buffer);
    background = nullptr;
    buffer = nullptr;
  }
};

int Channel(layout::Rgb colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

layout::Rgb Blend(layout::Rgb from, layout::Rgb to, int band) {
  layout::Rgb out = 0;
  for (const int shift : {16, 8, 0}) {
    const int a = Channel(from, shift);
    const int b = Channel(to, shift);
    const int value = a + ((b - a) * band + (b >= a ? 127 : -127)) / (kGradientBands - 1);
    out |= static_cast<layout::Rgb>(value) << shift;
  }
  return out;
}

// Paints the gradient into a new top-down 32-bit DIB section of the panel's size.
bool Render(PanelState& state, int width, int height) {
  state.Release();
  state.width = width;
  state.height = height;
  if (width <= 0 || height <= 0) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  state.buffer = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!state.buffer) return false;
  auto* pixels = static_cast<std::uint32_t*>(bits);
  for (int row = 0; row < height; ++row) {
    // A DIB pixel is 0x00RRGGBB, the order of our colours.
    const std::uint32_t colour = GradientRowColour(state.settings, row, height);
    std::fill_n(pixels + static_cast<std::ptrdiff_t>(row) * width, width, colour);
  }
  ::GdiFlush();
  state.background = ::CreatePatternBrush(state.buffer);
  return true;
}

PanelState* State(HWND panel) { return reinterpret_cast<PanelState*>(::GetWindowLongPtrW(panel, GWLP_USERDATA)); }

// The buffer for the panel's present size, made anew when the size changed.
PanelState* Buffered(HWND panel) {
  PanelState* state = State(panel);
  if (!state) return nullptr;
  RECT client;
  ::GetClientRect(panel, &client);
  if (!state->buffer || state->width != client.right || state->height != client.bottom)
    Render(*state, client.right, client.bottom);
  return state->buffer ? state : nullptr;
}

void PaintBuffer(HWND panel, HDC dc, const RECT& area) {
  const PanelState* state = Buffered(panel);
  if (!state) return;
  HDC memory = ::CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(memory, state->buffer);
  ::BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memory, area.left, area.top,
           SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
}

// The background of a control on the panel: the panel's gradient, lined up with the control's
// place on it, so that no flat colour shows around the control's text.
LRESULT ControlBackground(HWND panel, HDC dc, HWND control, bool text) {
  const PanelState* state = Buffered(panel);
  if (!state) return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
  POINT origin{0, 0};
  ::MapWindowPoints(control, panel, &origin, 1);
  ::SetBrushOrgEx(dc, -origin.x, -origin.y, nullptr);
  if (text) {
    ::SetBkMode(dc, TRANSPARENT);
    const auto colour = static_cast<std::uintptr_t>(::GetWindowLongPtrW(control, GWLP_USERDATA));
    ::SetTextColor(dc, colour ? static_cast<COLORREF>(colour - 1) : ::GetSysColor(COLOR_WINDOWTEXT));
  }
  return reinterpret_cast<LRESULT>(state->background);
}

LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      const auto* settings = static_cast<const layout::PanelSettings*>(create->lpCreateParams);
      auto* state = new (std::nothrow) PanelState{};
      if (!state) return FALSE;
      state->settings = *settings;
      ::SetWindowLongPtrW(panel, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
      break;
    }
    case WM_NCDESTROY:
      delete State(panel);
      ::SetWindowLongPtrW(panel, GWLP_USERDATA, 0);
      break;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel from the buffer
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(panel, &paint);
      PaintBuffer(panel, dc, paint.rcPaint);
      ::EndPaint(panel, &paint);
      return 0;
    }
    case WM_PRINTCLIENT: {
      // Themed buttons ask their parent for the background behind them.
      RECT client;
      ::GetClientRect(panel, &client);
      PaintBuffer(panel, reinterpret_cast<HDC>(wParam), client);
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      return ControlBackground(panel, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), true);
    case WM_CTLCOLORBTN:
      return ControlBackground(panel, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), false);
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item->CtlType != ODT_BUTTON) break;
      DrawBitmapButton(*item);
      return TRUE;
    }
    case WM_COMMAND:
      // The form handles what its buttons report, wherever they sit.
      return ::SendMessageW(::GetParent(panel), message, wParam, lParam);
    default:
      break;
  }
  return ::DefWindowProcW(panel, message, wParam, lParam);
}

}  // namespace

layout::Rgb GradientRowColour(const layout::PanelSettings& panel, int row, int height) {
  if (height <= 1) return panel.top;
  // Position on the panel from 0 (top row) to 2 * (height - 1) (bottom row), doubled so that
  // the middle, at height - 1, falls on a whole number.
  const long long position = 2LL * std::clamp(row, 0, height - 1);
  const long long half = height - 1;  // rows from the top edge to the middle, doubled over 2
  const bool upper = position <= half;
  const long long along = upper ? position : position - half;  // 0 .. half
  const int band = static_cast<int>(std::min<long long>(kGradientBands - 1, along * kGradientBands / half));
  return upper ? Blend(panel.top, panel.middle, band) : Blend(panel.middle, panel.bottom, band);
}

void RegisterGradientPanelClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = PanelProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kGradientPanelClass;
  ::RegisterClassExW(&windowClass);
}

HWND CreateGradientPanel(HWND parent, int id, const layout::PanelSettings& settings, RECT bounds) {
  const DWORD style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (settings.visible ? WS_VISIBLE : 0);
  return ::CreateWindowExW(WS_EX_CONTROLPARENT, kGradientPanelClass, L"", style, bounds.left, bounds.top,
                           bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(parent, GWLP_HINSTANCE)),
                           const_cast<layout::PanelSettings*>(&settings));
}

void SetLabelTextColour(HWND label, COLORREF colour) {
  // Kept in the label's user data (a static control has no use of its own for it), one
  // higher, so that black is told apart from no colour set.
  ::SetWindowLongPtrW(label, GWLP_USERDATA, static_cast<LONG_PTR>(colour) + 1);
}

}  // namespace educa::ui::win32
