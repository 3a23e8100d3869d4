// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one window: the export's accept button, "Salir", help and the host hand-off.
#pragma once

#include "export/ExportRun.h"
#include "ui/form/FormSteps.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

QT_BEGIN_NAMESPACE
class QFont;
class QLabel;
class QPushButton;
QT_END_NAMESPACE

namespace educa::platform {
class HostWindow;
}

namespace educa::ui {

namespace layout {
struct Bounds;
struct PanelSettings;
}  // namespace layout

class GradientPanel;

// The stored settings of a file dialog on the window.
struct FileDialogSettings {
  QString title;
  QString filter;
  QString defaultExt;
  QString fileName;  // the last confirmed path, offered again next time
};

class TMForm : public QWidget, private FormFrontEnd {
  Q_OBJECT

 public:
  // Creates the window with all its components, then runs FormCreate under the default error
  // display, as the creation of a window does.
  explicit TMForm(QWidget* parent = nullptr);
  ~TMForm() override;

  // The end of window creation: the native window comes into being, inside the host's window
  // when FormCreate docked it. Throws platform::HostWindowMissing when that window is gone.
  void CreateHandle();

  // Whether the window lives inside a host window.
  bool Docked() const { return host_ != nullptr; }

  // The height of the window font's text, against which the layout (made for 13) is scaled.
  int TextHeight() const { return textHeight_; }

  // The outer size the window has with its dialog frame and caption.
  QSize FramedSize() const;

  // Components, in declaration order.
  GradientPanel* Draw3D1;
  GradientPanel* Draw3D2;
  QPushButton* BExportar;
  QPushButton* BClose;
  QLabel* Label3;
  GradientPanel* Draw3D3;
  QLabel* Label4;
  QPushButton* BImportar;
  FileDialogSettings OpenDialogXML;
  QLabel* Label1;
  QPushButton* Button1;
  FileDialogSettings SaveDialogXML;
  // The six source tables: wwTableASIGT, wwTableNomAsg, wwTableProfesor, wwTableGrupos,
  // wwTableAulas and wwTableSoluc.
  educa::StoredTables Tables;

 public slots:
  // The handlers; all but Button1Click run the steps of FormSteps.
  void FormCreate();
  void BImportarClick();
  void FormClose();
  void FormShow();
  void Button1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetUpWindow(const QFont& windowFont);
  void CreateComponents();
  GradientPanel* NewPanel(const char* name, const layout::PanelSettings& settings);
  QLabel* NewLabel(const char* name, QWidget* owner, const char* caption, const QFont& font);
  QPushButton* NewButton(const char* name, QWidget* owner, const char* caption, const layout::Bounds& bounds);
  void ConnectHandlers();
  void SetParentWindow(std::uint32_t handle, const std::string& handleText);
  void SetBorderStyleNone();
  void PlaceOnScreen();
  void HelpOnFocusedControl();
  void HostGone();
  void TakeKeyboardFocus();

  // FormFrontEnd.
  void Dock(std::uint32_t handle, const std::string& handleText) override;
  std::optional<std::string> AskOutputFile() override;
  void RunExport(const std::function<void()>& exportTables) override;
  void HideAcceptButton() override;
  void RestoreCursor() override;
  void ShowMessage(const std::string& text) override;
  void CloseLater() override;

  int Scaled(int value) const;
  QRect Bounds(int left, int top, int width, int height) const;
  QRect Bounds(const layout::Bounds& bounds) const;

  int textHeight_ = 13;
  std::optional<std::uint32_t> parentHandle_;  // the host window named on the command line
  std::string parentHandleText_;
  platform::HostWindow* host_ = nullptr;
  bool shown_ = false;
  bool focusTaken_ = false;  // docked: the input focus taken when the window first showed
  FormSteps steps_{*this, Tables};
};

}  // namespace educa::ui
