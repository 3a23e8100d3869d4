// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one window in the Windows edition: the export's accept button, "Salir", help
// and the host hand-off, built from standard controls.
#include "ui/win32/MainFormWin32.h"

#include "help/HelpSystem.h"
#include "platform/HandleText.h"
#include "platform/Win32.h"
#include "ui/form/FormLayout.h"
#include "ui/win32/ApplicationWin32.h"
#include "ui/win32/GlyphsWin32.h"
#include "ui/win32/GradientPanelWin32.h"
#include "ui/win32/ResourceIds.h"

#include <commdlg.h>

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace educa::ui {

namespace {

using win32::App;

// The styles of the window: framed as a dialog standalone; a bare child inside the host's
// window; a bare pop-up when the host's handle is 0, and, under Wine, a bare pop-up the host
// owns (see DockAsPopup).
constexpr DWORD kFramedStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFramedExStyle = WS_EX_DLGMODALFRAME;
constexpr DWORD kDockedStyle = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
constexpr DWORD kBorderlessStyle = WS_POPUP | WS_CLIPCHILDREN;

// While docked, the host's window is looked at this often: should it go without taking our
// window with it (its process killed), we close as if told to.
constexpr UINT_PTR kHostWatchTimer = 1;
constexpr UINT kHostWatchMilliseconds = 500;
// Docked as a pop-up, the host's place and visibility are looked at this often, and followed.
constexpr UINT_PTR kHostFollowTimer = 2;
constexpr UINT kHostFollowMilliseconds = 50;

// Whether a docked window is a pop-up the host owns rather than the host's child. Windows draws
// a child window of another process; Wine does not (it stays blank, however it is made a child
// or repainted), but it draws such a pop-up. So under Wine the window docks as a pop-up over
// the host's client area. EDUCA_DOCK=child or EDUCA_DOCK=popup chooses either way, for the
// tests of both.
bool DockAsPopup() {
  wchar_t chosen[16] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"EDUCA_DOCK", chosen, 16);
  if (length > 0 && length < 16) {
    if (std::wstring_view(chosen) == L"child") return false;
    if (std::wstring_view(chosen) == L"popup") return true;
  }
  return platform::win32::RunningOnWine();
}

HINSTANCE ThisModule() { return ::GetModuleHandleW(nullptr); }

// The program's icon in the size of the system metrics `widthMetric` and `heightMetric`, from the
// program's resources (none in a program without them); the system keeps it for the program's
// life.
HICON ProgramIcon(int widthMetric, int heightMetric) {
  return static_cast<HICON>(::LoadImageW(ThisModule(), MAKEINTRESOURCEW(EDUCA_PROGRAM_ICON), IMAGE_ICON,
                                         ::GetSystemMetrics(widthMetric), ::GetSystemMetrics(heightMetric), LR_SHARED));
}

HFONT MakeFont(const layout::FontSettings& font) {
  const std::wstring face = platform::win32::Wide(font.face);
  return ::CreateFontW(-font.characterHeight, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, face.c_str());
}

// The size of `text` in `font` on the screen, as a label sized to its text takes it.
SIZE TextExtent(HFONT font, const char* text) {
  HDC screen = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(screen, font);
  const std::wstring wide = platform::win32::Wide(text);
  RECT bounds{0, 0, 0, 0};
  ::DrawTextW(screen, wide.c_str(), -1, &bounds, DT_CALCRECT | DT_SINGLELINE);
  ::SelectObject(screen, old);
  ::ReleaseDC(nullptr, screen);
  return {bounds.right, bounds.bottom};
}

// Reads a big-endian 16-bit value of table `table` of the font selected into `dc`.
bool FontTableWord(HDC dc, const char (&table)[5], DWORD offset, unsigned& value) {
  const DWORD tag = static_cast<DWORD>(table[0]) | static_cast<DWORD>(table[1]) << 8 |
                    static_cast<DWORD>(table[2]) << 16 | static_cast<DWORD>(table[3]) << 24;
  unsigned char bytes[2] = {};
  if (::GetFontData(dc, tag, offset, bytes, sizeof(bytes)) != sizeof(bytes)) return false;
  value = static_cast<unsigned>(bytes[0]) << 8 | bytes[1];
  return true;
}

// A font's text height: ascent and descent each rounded up. A scalable font's are read from
// its own tables (Windows ascent and descent of the OS/2 table, scaled to the character
// height), because the text metrics round them to the nearest pixel, and a stand-in for a
// missing face (Wine's Liberation Sans for "MS Sans Serif") would then measure a pixel less
// than the Linux edition measures the same font, and the whole window would shrink for it.
// A bitmap font's height is its text metrics' height.
int MeasureTextHeight(HFONT font) {
  HDC screen = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(screen, font);
  int height = 0;
  TEXTMETRICW metrics{};
  if (::GetTextMetricsW(screen, &metrics)) {
    height = metrics.tmHeight;
    unsigned unitsPerEm = 0, winAscent = 0, winDescent = 0;
    const int em = metrics.tmHeight - metrics.tmInternalLeading;  // the character height
    if ((metrics.tmPitchAndFamily & TMPF_TRUETYPE) != 0 && FontTableWord(screen, "head", 18, unitsPerEm) &&
        unitsPerEm != 0 && FontTableWord(screen, "OS/2", 74, winAscent) &&
        FontTableWord(screen, "OS/2", 76, winDescent)) {
      const auto up = [&](unsigned units) {
        return static_cast<int>((static_cast<long long>(units) * em + unitsPerEm - 1) / unitsPerEm);
      };
      height = up(winAscent) + up(winDescent);
    }
  }
  ::SelectObject(screen, old);
  ::ReleaseDC(nullptr, screen);
  return height > 0 ? height : layout::kDesignTextHeight;
}

HWND CreateLabel(HWND parent, int id, const char* caption, RECT bounds, HFONT font, bool wordWrap) {
  const std::wstring text = platform::win32::Wide(caption);
  const DWORD style = WS_CHILD | WS_VISIBLE | (wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP);
  HWND label = ::CreateWindowExW(0, L"STATIC", text.c_str(), style, bounds.left, bounds.top, bounds.right - bounds.left,
                                 bounds.bottom - bounds.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 ThisModule(), nullptr);
  if (label) ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return label;
}

// Stacks sibling windows in the order given, the first on top. The dialog manager's Tab walks
// siblings from the top down, so this is also their tab order.
void StackInOrder(std::initializer_list<HWND> windows) {
  HWND above = HWND_TOP;
  for (HWND window : windows) {
    if (!window) continue;
    ::SetWindowPos(window, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    above = window;
  }
}

COLORREF ColourRef(layout::Rgb rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The arrow again when the scope ends, whichever way it ends.
class WaitCursor {
 public:
  WaitCursor() { ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT)); }
  ~WaitCursor() { ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW)); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

bool Within(HWND ancestor, HWND window) {
  return window != nullptr && (window == ancestor || ::IsChild(ancestor, window));
}

// Registers the window's class, with `formProc` as its window procedure, and the panels'.
bool RegisterWindowClasses(WNDPROC formProc) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = formProc;
  windowClass.hInstance = ThisModule();
  windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  // The program's icon, for the task bar and Alt+Tab: the caption shows none, the window
  // being framed as a dialog.
  windowClass.hIcon = ProgramIcon(SM_CXICON, SM_CYICON);
  windowClass.hIconSm = ProgramIcon(SM_CXSMICON, SM_CYSMICON);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kFormClass;
  ::RegisterClassExW(&windowClass);
  win32::RegisterGradientPanelClass(ThisModule());
  return true;
}

}  // namespace

TMForm::TMForm() {
  windowFont_ = MakeFont(layout::kWindowFont);
  titleFont_ = MakeFont(layout::kTitleFont);
  versionFont_ = MakeFont(layout::kVersionFont);
  textHeight_ = MeasureTextHeight(windowFont_);

  OpenDialogXML = {layout::kOpenDialogTitle,
                   layout::kXmlFilterDescription,
                   layout::kXmlFilterPattern,
                   layout::kXmlDefaultExtension,
                   {}};
  SaveDialogXML = {layout::kSaveDialogTitle,
                   layout::kXmlFilterDescription,
                   layout::kXmlFilterPattern,
                   layout::kXmlDefaultExtension,
                   {}};

  App()->Guard([this] { FormCreate(); });
}

TMForm::~TMForm() {
  if (handle_ && ::IsWindow(handle_)) {
    closing_ = true;
    ::DestroyWindow(handle_);
  }
  for (HFONT font : {windowFont_, titleFont_, versionFont_})
    if (font) ::DeleteObject(font);
}

int TMForm::Scaled(int value) const {
  // Rounded half away from zero, as the layout scaling of Windows forms does.
  return ::MulDiv(value, textHeight_, layout::kDesignTextHeight);
}

RECT TMForm::Bounds(const layout::Bounds& bounds) const {
  return Bounds(bounds.left, bounds.top, bounds.width, bounds.height);
}

RECT TMForm::Bounds(int left, int top, int width, int height) const {
  const int x = Scaled(left), y = Scaled(top);
  return {x, y, x + Scaled(width), y + Scaled(height)};
}

SIZE TMForm::FramedSize() const {
  RECT outer{0, 0, Scaled(layout::kClientWidth), Scaled(layout::kClientHeight)};
  ::AdjustWindowRectEx(&outer, kFramedStyle, FALSE, kFramedExStyle);
  return {outer.right - outer.left, outer.bottom - outer.top};
}

// --- the handlers -------------------------------------------------------------------------

void TMForm::FormCreate() { steps_.FormCreate(); }

void TMForm::BImportarClick() { steps_.BImportarClick(); }

void TMForm::FormClose() { steps_.FormClose(); }

void TMForm::FormShow() { steps_.FormShow(); }

void TMForm::Button1Click() {
  App()->SetHelpFile(layout::kHelpFile);
  App()->HelpCommand(handle_, help::kHelpContents, 0);
}

// --- what the handlers' steps ask of the window ---------------------------------------------

void TMForm::Dock(std::uint32_t handle, const std::string& handleText) {
  SetParentWindow(handle, handleText);
  SetBorderStyleNone();
}

std::optional<std::string> TMForm::AskOutputFile() {
  std::wstring filter = platform::win32::Wide(SaveDialogXML.filterDescription);
  filter.push_back(L'\0');
  filter += platform::win32::Wide(SaveDialogXML.filterPattern);
  filter.push_back(L'\0');  // and the string's own terminator ends the list
  const std::wstring title = platform::win32::Wide(SaveDialogXML.title);
  const std::wstring defaultExt = platform::win32::Wide(SaveDialogXML.defaultExt);
  const std::wstring given = platform::win32::Wide(SaveDialogXML.fileName);
  std::vector<wchar_t> file(32768, L'\0');
  std::copy_n(given.begin(), std::min(given.size(), file.size() - 1), file.begin());

  const win32::ModalScope modal;
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = modal.Owner();
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrTitle = title.c_str();
  dialog.lpstrDefExt = defaultExt.c_str();
  // The read-only box hidden, resizable, and no question before an existing file is replaced.
  // The current folder stays where it was: relative paths of the program must not move.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
  if (!::GetSaveFileNameW(&dialog)) return std::nullopt;  // cancelled, or a name it cannot take
  SaveDialogXML.fileName = platform::win32::Utf8(file.data());
  return SaveDialogXML.fileName;
}

void TMForm::RunExport(const std::function<void()>& exportTables) {
  const WaitCursor wait;
  exportTables();
}

void TMForm::HideAcceptButton() {
  if (!BImportar) return;
  // The button goes for good; the keyboard goes back to the first control.
  if (lastFocus_ == BImportar) lastFocus_ = BClose;
  if (::GetFocus() == BImportar) ::SetFocus(BClose);
  ::ShowWindow(BImportar, SW_HIDE);
}

void TMForm::RestoreCursor() { ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW)); }

void TMForm::ShowMessage(const std::string& text) { App()->ShowMessageBox(text, 0); }

void TMForm::CloseLater() {
  if (handle_) ::PostMessageW(handle_, WM_CLOSE, 0, 0);
}

// --- window mechanics -----------------------------------------------------------------------

void TMForm::SetParentWindow(std::uint32_t handle, const std::string& handleText) {
  hasParent_ = true;
  parentHandle_ = handle;
  parentHandleText_ = handleText;
}

void TMForm::SetBorderStyleNone() {
  // Without frame and caption the window keeps the outer size of its framed self: the client
  // area grows by the frame, and the extra strip at the right and bottom shows the background.
  borderless_ = true;
}

void TMForm::CreateHandle() {
  static const bool registered = RegisterWindowClasses(WindowProc);
  (void)registered;
  if (handle_) return;

  HWND parent = NamedHost();
  DWORD style = kFramedStyle;
  DWORD exStyle = kFramedExStyle;
  if (borderless_) {
    popupDocked_ = parent != nullptr && DockAsPopup();
    style = parent && !popupDocked_ ? kDockedStyle : kBorderlessStyle;  // a pop-up's parent is its owner
    exStyle = 0;
  }
  const SIZE size = FramedSize();
  const std::wstring caption = platform::win32::Wide(layout::kCaption);
  ::CreateWindowExW(exStyle, kFormClass, caption.c_str(), style, 0, 0, size.cx, size.cy, parent, nullptr, ThisModule(),
                    this);
  if (!handle_) throw std::runtime_error("No se puede crear la ventana principal");
  ::SetWindowContextHelpId(handle_, layout::kHelpContext);
  CreateComponents();
  App()->SetMainWindow(handle_);
  if (parent) JoinHost(parent);
}

HWND TMForm::NamedHost() const {
  if (!hasParent_ || parentHandle_ == 0) return nullptr;
  // The handle's 32 bits as they stand; a handle is sign-extended to the pointer's width.
  HWND parent = reinterpret_cast<HWND>(static_cast<INT_PTR>(static_cast<std::int32_t>(parentHandle_)));
  if (!::IsWindow(parent)) throw platform::HostWindowMissing(parentHandleText_);
  return parent;
}

void TMForm::JoinHost(HWND host) {
  host_ = host;
  // A window inside another program's window shares that program's keyboard: without the
  // shared input state our controls could never take the focus there.
  const DWORD hostThread = ::GetWindowThreadProcessId(host_, nullptr);
  if (hostThread != 0 && hostThread != ::GetCurrentThreadId())
    ::AttachThreadInput(::GetCurrentThreadId(), hostThread, TRUE);
  ::SetTimer(handle_, kHostWatchTimer, kHostWatchMilliseconds, nullptr);
  if (popupDocked_) ::SetTimer(handle_, kHostFollowTimer, kHostFollowMilliseconds, nullptr);
}

void TMForm::CreateComponents() {
  // Bottom band, cool gradient.
  Draw3D1 = NewPanel(kDraw3D1Id, layout::kDraw3D1);
  // Left band for the reverse direction, never shown.
  Draw3D2 = NewPanel(kDraw3D2Id, layout::kDraw3D2);
  BExportar =
      NewBitmapButton(Draw3D2, kBExportarId, layout::kAcceptCaption, win32::Glyph::CheckMark, layout::kBExportarBounds);
  BClose = NewBitmapButton(Draw3D1, kBCloseId, layout::kBCloseCaption, win32::Glyph::OpenDoor, layout::kBCloseBounds);
  Label3 = CreateLabel(Draw3D2, kLabel3Id, layout::kLabel3Caption, Bounds(layout::kLabel3Bounds), titleFont_, true);
  // Top band, warm gradient.
  Draw3D3 = NewPanel(kDraw3D3Id, layout::kDraw3D3);
  Label4 = CreateLabel(Draw3D3, kLabel4Id, layout::kLabel4Caption, Bounds(layout::kLabel4Bounds), titleFont_, true);
  BImportar =
      NewBitmapButton(Draw3D3, kBImportarId, layout::kAcceptCaption, win32::Glyph::CheckMark, layout::kBImportarBounds);
  CreateVersionLabel();
  CreateHelpButton();
  StackInTabOrder();
}

HWND TMForm::NewPanel(int id, const layout::PanelSettings& settings) {
  HWND window = win32::CreateGradientPanel(handle_, id, settings, Bounds(settings.bounds));
  ::SetWindowContextHelpId(window, layout::kHelpContext);
  return window;
}

HWND TMForm::NewBitmapButton(HWND owner, int id, const char* caption, win32::Glyph glyph,
                             const layout::Bounds& bounds) {
  HWND window = win32::CreateBitmapButton(owner, id, caption, glyph, Bounds(bounds), windowFont_, true);
  ::SetWindowContextHelpId(window, layout::kHelpContext);
  return window;
}

void TMForm::CreateVersionLabel() {
  // The version label takes the size of its text.
  const SIZE versionSize = TextExtent(versionFont_, layout::kLabel1Caption);
  const int versionLeft = Scaled(layout::kLabel1Left), versionTop = Scaled(layout::kLabel1Top);
  Label1 = CreateLabel(Draw3D1, kLabel1Id, layout::kLabel1Caption,
                       {versionLeft, versionTop, versionLeft + versionSize.cx, versionTop + versionSize.cy},
                       versionFont_, false);
  win32::SetLabelTextColour(Label1, ColourRef(layout::kVersionColour));
}

void TMForm::CreateHelpButton() {
  // A plain push button.
  const RECT help = Bounds(layout::kButton1Bounds);
  const std::wstring helpCaption = platform::win32::Wide(layout::kButton1Caption);
  Button1 = ::CreateWindowExW(0, L"BUTTON", helpCaption.c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY, help.left, help.top,
                              help.right - help.left, help.bottom - help.top, Draw3D1,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButton1Id)), ThisModule(), nullptr);
  ::SendMessageW(Button1, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont_), FALSE);
  ::SetWindowContextHelpId(Button1, layout::kHelpContext);
}

void TMForm::StackInTabOrder() {
  // Tab order: the panels in theirs (bottom, hidden, top), inside each its controls in theirs.
  StackInOrder({Draw3D1, Draw3D2, Draw3D3});
  StackInOrder({BClose, Button1, Label1});
  StackInOrder({Label3, BExportar});
  StackInOrder({Label4, BImportar});

  // The top band lies over the bottom band where they meet (its last row is the bottom band's
  // first). The bottom band has to stay first in the stacking for the tab order, so it leaves
  // out what the top band covers.
  RECT bottom, top, overlap;
  ::GetWindowRect(Draw3D1, &bottom);
  ::GetWindowRect(Draw3D3, &top);
  if (::IntersectRect(&overlap, &bottom, &top)) {
    HRGN visible = ::CreateRectRgn(0, 0, bottom.right - bottom.left, bottom.bottom - bottom.top);
    HRGN covered = ::CreateRectRgn(overlap.left - bottom.left, overlap.top - bottom.top, overlap.right - bottom.left,
                                   overlap.bottom - bottom.top);
    ::CombineRgn(visible, visible, covered, RGN_DIFF);
    ::DeleteObject(covered);
    ::SetWindowRgn(Draw3D1, visible, FALSE);  // the system owns the region from here
  }
}

void TMForm::Show() {
  if (shown_ || !handle_) return;
  shown_ = true;
  // The show handler runs before the window is placed and comes on screen.
  App()->Guard([this] { FormShow(); });
  if (!handle_ || !::IsWindow(handle_)) return;
  PlaceOnScreen();
  // Docked as a pop-up, only while the host shows.
  ::ShowWindow(handle_, popupDocked_ && !hostShown_ ? SW_HIDE : SW_SHOW);
  ::UpdateWindow(handle_);
  // A window of its own takes the keyboard; a child shares the host's.
  if (!host_ || popupDocked_) ::SetForegroundWindow(handle_);
  FocusControl();
}

void TMForm::PlaceOnScreen() {
  if (popupDocked_) {
    hostClient_ = {};
    FollowHost();
    return;
  }
  const RECT place = CentredPlace();
  ::SetWindowPos(handle_, nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT TMForm::CentredPlace() const {
  // Centred on the primary screen, halves rounded down and never negative. Docked, the same
  // numbers are positions inside the host window.
  RECT outer;
  ::GetWindowRect(handle_, &outer);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  const auto half = [](int free) { return std::max(0, free / 2); };
  const int left = half(::GetSystemMetrics(SM_CXSCREEN) - width);
  const int top = half(::GetSystemMetrics(SM_CYSCREEN) - height);
  return {left, top, left + width, top + height};
}

void TMForm::FollowHost() {
  if (!popupDocked_ || !host_ || !::IsWindow(host_)) return;
  RECT client;
  ::GetClientRect(host_, &client);
  ::MapWindowPoints(host_, nullptr, reinterpret_cast<POINT*>(&client), 2);
  if (!::EqualRect(&client, &hostClient_)) {
    hostClient_ = client;
    // Where a child would be: the centring rule's numbers inside the host's client area.
    RECT placed = CentredPlace();
    ::OffsetRect(&placed, client.left, client.top);
    const int left = placed.left, top = placed.top;
    ::SetWindowPos(handle_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // And no more of it than a child would show: what lies inside the host's client area.
    RECT shown;
    if (!::IntersectRect(&shown, &placed, &client)) ::SetRectEmpty(&shown);
    if (::EqualRect(&shown, &placed)) {
      ::SetWindowRgn(handle_, nullptr, TRUE);
    } else {
      // The system owns the region from here.
      ::SetWindowRgn(handle_,
                     ::CreateRectRgn(shown.left - left, shown.top - top, shown.right - left, shown.bottom - top), TRUE);
    }
  }
  const bool hostShown = ::IsWindowVisible(host_) && !::IsIconic(host_);
  if (hostShown != hostShown_) {
    hostShown_ = hostShown;
    if (shown_) ::ShowWindow(handle_, hostShown ? SW_SHOWNOACTIVATE : SW_HIDE);
  }
}

void TMForm::FocusControl() {
  if (!handle_ || !::IsWindowVisible(handle_) || !::IsWindowEnabled(handle_)) return;
  HWND target = lastFocus_;
  if (!target || !::IsWindowVisible(target) || !::IsWindowEnabled(target)) target = BClose;
  if (target && ::GetFocus() != target) ::SetFocus(target);
}

void TMForm::Close() {
  if (closing_ || !handle_) return;
  if (!App()->Guard([this] { FormClose(); })) return;  // not written: the window stays open
  closing_ = true;
  exitCode_ = 0;
  ::DestroyWindow(handle_);
}

void TMForm::HostGone() {
  // The host's window is gone, and ours with it or about to be: nobody can see or close us
  // any more, so the close happens now. A failed write is the exit code's to tell.
  closing_ = true;
  App()->SetMainWindow(nullptr);
  exitCode_ = App()->Guard([this] { FormClose(); }) ? 0 : 1;
}

void TMForm::HelpOnFocusedControl() {
  // The help context of the focused control or of the nearest of its parents that has one.
  HWND window = ::GetFocus();
  if (!Within(handle_, window)) window = handle_;
  for (; window; window = window == handle_ ? nullptr : ::GetParent(window)) {
    if (const DWORD context = ::GetWindowContextHelpId(window); context != 0) {
      App()->HelpContext(static_cast<int>(context));
      return;
    }
  }
}

bool TMForm::PreTranslateMessage(MSG& message) {
  if (!handle_ || !Within(handle_, message.hwnd)) return false;
  if (message.message == WM_KEYDOWN && message.wParam == VK_F1) {
    App()->Guard([this] { HelpOnFocusedControl(); });
    return true;
  }
  return ::IsDialogMessageW(handle_, &message) != FALSE;
}

void TMForm::OnCommand(int id, int code, HWND control) {
  switch (code) {
    case BN_CLICKED:
      // Enter comes from the dialog manager, with the identifier of the focused button; a
      // hidden or disabled button takes no click.
      if (control == nullptr) control = ::GetDlgItem(id == kBCloseId || id == kButton1Id ? Draw3D1 : Draw3D3, id);
      if (control && (!::IsWindowVisible(control) || !::IsWindowEnabled(control))) return;
      if (id == kBImportarId) {
        App()->Guard([this] { BImportarClick(); });
      } else if (id == kBCloseId) {
        Close();  // a button of the close kind closes the window instead of running a handler
      } else if (id == kButton1Id) {
        App()->Guard([this] { Button1Click(); });
      }
      break;
    case BN_SETFOCUS:
      lastFocus_ = control;
      // The push button that holds the focus is the one Enter presses, and looks it.
      if (control == Button1) ::SendMessageW(Button1, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      break;
    case BN_KILLFOCUS:
      if (control == Button1) ::SendMessageW(Button1, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      break;
    default:
      break;
  }
}

LRESULT CALLBACK TMForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TMForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->handle_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TMForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!form) return ::DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  // No exception may unwind into the system's frames: the handlers are guarded one by one,
  // and this catches what the window's own mechanics might throw.
  if (!App()->Guard([&] { result = form->HandleMessage(message, wParam, lParam); }))
    result = ::DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    form->handle_ = nullptr;
  }
  return result;
}

LRESULT TMForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case DM_GETDEFID:
      return DefaultButton();
    case WM_ACTIVATE:
      OnActivate(LOWORD(wParam) != WA_INACTIVE);
      return 0;
    case WM_SETFOCUS:
      // The window itself takes no keys: the focus goes on to its control.
      FocusControl();
      return 0;
    case WM_MOUSEACTIVATE:
      // A click anywhere on the docked window brings the keyboard into it, once the click has
      // done what it does (a button takes the focus itself).
      if (host_) ::PostMessageW(handle_, win32::kRestoreFocusMessage, 0, 0);
      break;
    case win32::kRestoreFocusMessage:
      if (!Within(handle_, ::GetFocus())) FocusControl();
      return 0;
    case WM_HELP:
      return TRUE;  // F1 is answered by the message loop, for the focused control
    case WM_CLOSE:
      Close();
      return 0;
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(handle_, message, wParam, lParam);
}

LRESULT TMForm::DefaultButton() const {
  // Enter presses the focused button, whichever it is.
  HWND focus = ::GetFocus();
  for (HWND button : {BClose, Button1, BImportar}) {
    if (focus == button && ::IsWindowVisible(button)) return MAKELRESULT(::GetDlgCtrlID(button), DC_HASDEFID);
  }
  return 0;
}

void TMForm::OnActivate(bool active) {
  if (active) {
    FocusControl();
  } else if (HWND focus = ::GetFocus(); Within(handle_, focus) && focus != handle_) {
    lastFocus_ = focus;
  }
}

void TMForm::OnTimer(WPARAM timer) {
  if (timer == kHostWatchTimer && host_ && !::IsWindow(host_)) {
    HostGone();
    ::DestroyWindow(handle_);
  } else if (timer == kHostFollowTimer) {
    FollowHost();
  }
}

void TMForm::OnDestroy() {
  if (host_) ::KillTimer(handle_, kHostWatchTimer);
  if (popupDocked_) ::KillTimer(handle_, kHostFollowTimer);
  // Destroyed without our close: the host's window went, and took ours with it.
  if (!closing_) HostGone();
  if (App()->MainWindow() == handle_) App()->SetMainWindow(nullptr);
  ::PostQuitMessage(exitCode_);
}

}  // namespace educa::ui
