// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one window in the Windows edition: the export's accept button, "Salir", help
// and the host hand-off, built from standard controls.
#pragma once

#include "export/ExportRun.h"
#include "platform/Win32.h"
#include "ui/form/FormLayout.h"
#include "ui/form/FormSteps.h"
#include "ui/win32/GlyphsWin32.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace educa::ui {

// The window classes, and the identifiers of the controls (GetDlgCtrlID), by which automation
// and test hosts find the window and its parts. Buttons are class "BUTTON", labels "STATIC",
// the gradient panels "TDraw3D".
inline constexpr wchar_t kFormClass[] = L"TMForm";
enum ControlId : int {
  kDraw3D1Id = 1001,    // bottom panel
  kDraw3D2Id = 1002,    // left panel, hidden
  kDraw3D3Id = 1003,    // top panel
  kBImportarId = 1101,  // "Aceptar", on the top panel
  kBCloseId = 1102,     // "&Salir", on the bottom panel
  kButton1Id = 1103,    // "F1 AYUDA", on the bottom panel
  kBExportarId = 1104,  // "Aceptar", on the hidden panel
  kLabel1Id = 1201,     // the version, on the bottom panel
  kLabel3Id = 1203,     // the reverse direction's title, on the hidden panel
  kLabel4Id = 1204,     // the title, on the top panel
};

// The stored settings of a file dialog on the window.
struct FileDialogSettings {
  std::string title;
  std::string filterDescription;
  std::string filterPattern;
  std::string defaultExt;
  std::string fileName;  // the last confirmed path, offered again next time
};

class TMForm : private FormFrontEnd {
 public:
  // Makes the window's settings and fonts, then runs FormCreate under the default error
  // display, as the creation of a window does. The system window comes with CreateHandle.
  TMForm();
  ~TMForm();
  TMForm(const TMForm&) = delete;
  TMForm& operator=(const TMForm&) = delete;

  // The end of window creation: the system window and its controls come into being, inside
  // the host's window when FormCreate docked it. Throws platform::HostWindowMissing when that window is
  // gone.
  void CreateHandle();

  // Shows the window once: runs FormShow, then places the window and makes it visible with
  // the focus on "Salir".
  void Show();

  // The message loop's filter: F1 asks for help, IsDialogMessage handles Tab, Enter and the
  // mnemonics. Answers whether the message was handled.
  bool PreTranslateMessage(MSG& message);

  HWND Handle() const { return handle_; }
  bool Docked() const { return host_ != nullptr; }

  // The height of the window font's text, against which the layout (made for 13) is scaled.
  int TextHeight() const { return textHeight_; }

  // Asks the window to close, as "Salir" and the close box do: FormClose, then the end.
  void Close();

  // Components, in declaration order; the windows exist once CreateHandle has run.
  HWND Draw3D1 = nullptr;
  HWND Draw3D2 = nullptr;
  HWND BExportar = nullptr;
  HWND BClose = nullptr;
  HWND Label3 = nullptr;
  HWND Draw3D3 = nullptr;
  HWND Label4 = nullptr;
  HWND BImportar = nullptr;
  FileDialogSettings OpenDialogXML;
  HWND Label1 = nullptr;
  HWND Button1 = nullptr;
  FileDialogSettings SaveDialogXML;
  // The six source tables: wwTableASIGT, wwTableNomAsg, wwTableProfesor, wwTableGrupos,
  // wwTableAulas and wwTableSoluc.
  educa::StoredTables Tables;

  // The handlers; all but Button1Click run the steps of FormSteps.
  void FormCreate();
  void BImportarClick();
  void FormClose();
  void FormShow();
  void Button1Click();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnCommand(int id, int code, HWND control);
  // DM_GETDEFID's answer: the focused button, which Enter presses, or 0 when none holds the focus.
  LRESULT DefaultButton() const;
  void OnActivate(bool active);
  void OnTimer(WPARAM timer);
  void OnDestroy();
  // The host's window the command line names, or null for none (or 0); throws
  // platform::HostWindowMissing when no window has that handle.
  HWND NamedHost() const;
  // Inside `host`: its keyboard shared, and its window watched (and followed, as a pop-up).
  void JoinHost(HWND host);
  void CreateComponents();
  HWND NewPanel(int id, const layout::PanelSettings& settings);
  HWND NewBitmapButton(HWND owner, int id, const char* caption, win32::Glyph glyph, const layout::Bounds& bounds);
  void CreateVersionLabel();
  void CreateHelpButton();
  void StackInTabOrder();
  void SetParentWindow(std::uint32_t handle, const std::string& handleText);
  void SetBorderStyleNone();
  void PlaceOnScreen();
  // Where the centring rule puts the window: on the screen, or docked inside the host's client
  // area, in its coordinates.
  RECT CentredPlace() const;
  // Docked as a pop-up: over the host's client area where the centring rule puts it, cut to
  // that area, shown while the host is.
  void FollowHost();
  void FocusControl();
  void HelpOnFocusedControl();
  void HostGone();

  // FormFrontEnd.
  void Dock(std::uint32_t handle, const std::string& handleText) override;
  std::optional<std::string> AskOutputFile() override;
  void RunExport(const std::function<void()>& exportTables) override;
  void HideAcceptButton() override;
  void RestoreCursor() override;
  void ShowMessage(const std::string& text) override;
  void CloseLater() override;

  int Scaled(int value) const;
  RECT Bounds(int left, int top, int width, int height) const;
  RECT Bounds(const layout::Bounds& bounds) const;
  SIZE FramedSize() const;

  HWND handle_ = nullptr;
  int textHeight_ = 13;
  HFONT windowFont_ = nullptr;
  HFONT titleFont_ = nullptr;
  HFONT versionFont_ = nullptr;
  bool hasParent_ = false;  // FormCreate named a host window (0 included)
  std::uint32_t parentHandle_ = 0;
  std::string parentHandleText_;
  bool borderless_ = false;
  HWND host_ = nullptr;       // the host window we live in, once docked
  bool popupDocked_ = false;  // docked as a pop-up the host owns, not as its child (Wine)
  RECT hostClient_{};         // the host's client area on the screen, as last followed
  bool hostShown_ = true;     // the host was visible and not minimised, as last followed
  HWND lastFocus_ = nullptr;  // the control that held the focus last
  bool shown_ = false;
  bool closing_ = false;  // FormClose has let the window go
  int exitCode_ = 0;
  FormSteps steps_{*this, Tables};
};

}  // namespace educa::ui
