// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one window: the export's accept button, "Salir", help and the host hand-off.
#include "ui/qt/MainForm.h"

#include "platform/HandleText.h"
#include "platform/HostWindow.h"
#include "ui/form/FormLayout.h"
#include "ui/qt/Application.h"
#include "ui/qt/Glyphs.h"
#include "ui/qt/GradientPanel.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

namespace educa::ui {

namespace {

using layout::kClientHeight;
using layout::kClientWidth;
using layout::kDesignTextHeight;
// The dialog frame around the client area: a side, and the caption bar above.
constexpr int kDialogFrame = 3;
constexpr int kCaptionHeight = 23;

constexpr char kHelpContextProperty[] = "HelpContext";

// The first of `families` installed here, or the desktop's sans serif when none is. On Linux
// the metric twins stand in for the Windows faces: Liberation Sans has Arial's widths.
QFont PickFont(std::initializer_list<const char*> families, int pixelSize, bool bold) {
  QFont font;
  font.setStyleHint(QFont::SansSerif);
  for (const char* family : families) {
    if (QFontDatabase::hasFamily(QString::fromLatin1(family))) {
      font.setFamily(QString::fromLatin1(family));
      break;
    }
  }
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

QFont SansSerifFont(const layout::FontSettings& font) {
  return PickFont({font.face, "Microsoft Sans Serif", "Arial", "Liberation Sans", "Arimo"}, font.characterHeight,
                  font.bold);
}

QFont ArialFont(const layout::FontSettings& font) {
  return PickFont({font.face, "Liberation Sans", "Arimo"}, font.characterHeight, font.bold);
}

// A text of the window's stored settings (UTF-8).
QString Text(const char* text) { return QString::fromUtf8(text); }

// The save and open dialogs' one filter entry, described and matched as "*.xml".
QString XmlFilter() {
  return Text(layout::kXmlFilterDescription) + QStringLiteral(" (") + Text(layout::kXmlFilterPattern) +
         QStringLiteral(")");
}

// A font's text height as the Windows font engine gives it: ascent and descent each rounded up.
int MeasureTextHeight(const QFont& font) {
  const QFontMetricsF metrics(font);
  return static_cast<int>(std::ceil(metrics.ascent()) + std::ceil(metrics.descent()));
}

}  // namespace

TMForm::TMForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  const QFont windowFont = SansSerifFont(layout::kWindowFont);
  textHeight_ = MeasureTextHeight(windowFont);
  SetUpWindow(windowFont);
  CreateComponents();
  ConnectHandlers();
  App()->Guard([this] { FormCreate(); });
}

void TMForm::SetUpWindow(const QFont& windowFont) {
  setObjectName(QStringLiteral("MForm"));
  setWindowTitle(Text(layout::kCaption));
  // A dialog frame: caption and close box, no minimise or maximise box, no resizing.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(Scaled(kClientWidth), Scaled(kClientHeight));
  setFont(windowFont);
  setProperty(kHelpContextProperty, layout::kHelpContext);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Button));
  setPalette(colours);
}

GradientPanel* TMForm::NewPanel(const char* name, const layout::PanelSettings& settings) {
  auto* widget = new GradientPanel(QColor(settings.top), QColor(settings.middle), QColor(settings.bottom),
                                   QColor(settings.panel), this);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(Bounds(settings.bounds));
  widget->setVisible(settings.visible);
  widget->setProperty(kHelpContextProperty, 1);
  return widget;
}

QLabel* TMForm::NewLabel(const char* name, QWidget* owner, const char* caption, const QFont& font) {
  auto* widget = new QLabel(Text(caption), owner);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setFont(font);
  widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  widget->setAttribute(Qt::WA_TranslucentBackground);
  return widget;
}

QPushButton* TMForm::NewButton(const char* name, QWidget* owner, const char* caption, const layout::Bounds& bounds) {
  auto* widget = new QPushButton(Text(caption), owner);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(Bounds(bounds));
  widget->setProperty(kHelpContextProperty, 1);
  widget->setFocusPolicy(Qt::StrongFocus);
  // Enter presses whichever button holds the focus.
  widget->setAutoDefault(true);
  return widget;
}

void TMForm::CreateComponents() {
  // Bottom band, cool gradient.
  Draw3D1 = NewPanel("Draw3D1", layout::kDraw3D1);
  // Left band for the reverse direction, never shown.
  Draw3D2 = NewPanel("Draw3D2", layout::kDraw3D2);
  BExportar = NewButton("BExportar", Draw3D2, layout::kAcceptCaption, layout::kBExportarBounds);
  BExportar->setIcon(CheckMarkGlyph());
  BClose = NewButton("BClose", Draw3D1, layout::kBCloseCaption, layout::kBCloseBounds);
  BClose->setIcon(OpenDoorGlyph());
  Label3 = NewLabel("Label3", Draw3D2, layout::kLabel3Caption, ArialFont(layout::kTitleFont));
  Label3->setGeometry(Bounds(layout::kLabel3Bounds));
  Label3->setWordWrap(true);
  // Top band, warm gradient.
  Draw3D3 = NewPanel("Draw3D3", layout::kDraw3D3);
  Label4 = NewLabel("Label4", Draw3D3, layout::kLabel4Caption, ArialFont(layout::kTitleFont));
  Label4->setGeometry(Bounds(layout::kLabel4Bounds));
  Label4->setWordWrap(true);
  BImportar = NewButton("BImportar", Draw3D3, layout::kAcceptCaption, layout::kBImportarBounds);
  BImportar->setIcon(CheckMarkGlyph());
  OpenDialogXML = {Text(layout::kOpenDialogTitle), XmlFilter(), Text(layout::kXmlDefaultExtension), {}};
  Label1 = NewLabel("Label1", Draw3D1, layout::kLabel1Caption, SansSerifFont(layout::kVersionFont));
  QPalette red = Label1->palette();
  red.setColor(QPalette::WindowText, QColor(layout::kVersionColour));
  Label1->setPalette(red);
  Label1->move(Scaled(layout::kLabel1Left), Scaled(layout::kLabel1Top));
  Label1->adjustSize();
  Button1 = NewButton("Button1", Draw3D1, layout::kButton1Caption, layout::kButton1Bounds);
  SaveDialogXML = {Text(layout::kSaveDialogTitle), XmlFilter(), Text(layout::kXmlDefaultExtension), {}};

  // Panels in tab order 0 (bottom), 1 (hidden), 2 (top); inside each, the buttons' own order.
  setTabOrder(BClose, Button1);
  setTabOrder(Button1, BImportar);
  setTabOrder(BImportar, BExportar);
  BClose->setFocus();
}

void TMForm::ConnectHandlers() {
  // A button of the close kind closes the window instead of running a handler of its own.
  connect(BClose, &QPushButton::clicked, this, &QWidget::close);
  connect(BImportar, &QPushButton::clicked, this, [this] { App()->Guard([this] { BImportarClick(); }); });
  connect(Button1, &QPushButton::clicked, this, [this] { App()->Guard([this] { Button1Click(); }); });
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, [this] { App()->Guard([this] { HelpOnFocusedControl(); }); });
}

TMForm::~TMForm() = default;

int TMForm::Scaled(int value) const {
  // Rounded half away from zero, as the layout scaling of Windows forms does.
  return static_cast<int>(std::lround(static_cast<double>(value) * textHeight_ / kDesignTextHeight));
}

QRect TMForm::Bounds(const layout::Bounds& bounds) const {
  return Bounds(bounds.left, bounds.top, bounds.width, bounds.height);
}

QRect TMForm::Bounds(int left, int top, int width, int height) const {
  return {Scaled(left), Scaled(top), Scaled(width), Scaled(height)};
}

QSize TMForm::FramedSize() const {
  return {Scaled(kClientWidth) + 2 * kDialogFrame, Scaled(kClientHeight) + kCaptionHeight + 2 * kDialogFrame};
}

// --- the handlers -------------------------------------------------------------------------

void TMForm::FormCreate() { steps_.FormCreate(); }

void TMForm::BImportarClick() { steps_.BImportarClick(); }

void TMForm::FormClose() { steps_.FormClose(); }

void TMForm::FormShow() { steps_.FormShow(); }

void TMForm::Button1Click() {
  App()->SetHelpFile(Text(layout::kHelpFile));
  App()->HelpCommand(kHelpContents, 0);
}

// --- what the handlers' steps ask of the window ---------------------------------------------

void TMForm::Dock(std::uint32_t handle, const std::string& handleText) {
  SetParentWindow(handle, handleText);
  SetBorderStyleNone();
}

std::optional<std::string> TMForm::AskOutputFile() {
  QFileDialog dialog(nullptr, SaveDialogXML.title);
  dialog.setObjectName(QStringLiteral("SaveDialogXML"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(SaveDialogXML.filter);
  dialog.setDefaultSuffix(SaveDialogXML.defaultExt);
  // An existing file is replaced without a question.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // The toolkit's own dialog, the same on every desktop and under a virtual display.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setWindowModality(Qt::ApplicationModal);
  if (!SaveDialogXML.fileName.isEmpty()) dialog.selectFile(SaveDialogXML.fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  SaveDialogXML.fileName = dialog.selectedFiles().constFirst();
  return SaveDialogXML.fileName.toStdString();
}

void TMForm::RunExport(const std::function<void()>& exportTables) { exportTables(); }

void TMForm::HideAcceptButton() { BImportar->hide(); }

void TMForm::RestoreCursor() {
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

void TMForm::ShowMessage(const std::string& text) {
  App()->ShowMessageBox(QMessageBox::NoIcon, QString::fromStdString(text));
}

void TMForm::CloseLater() { QTimer::singleShot(0, this, &QWidget::close); }

// --- window mechanics -----------------------------------------------------------------------

void TMForm::SetParentWindow(std::uint32_t handle, const std::string& handleText) {
  if (handle != 0 && !platform::HostWindow::DockingSupported()) {
    throw std::runtime_error(
        "Esta sesión gráfica no permite integrar la ventana en Plenhora; el programa sigue como "
        "ventana independiente (para integrarla, ejecútelo con QT_QPA_PLATFORM=xcb en X11)");
  }
  parentHandle_ = handle;
  parentHandleText_ = handleText;
}

void TMForm::SetBorderStyleNone() {
  // Without frame and caption the window keeps the outer size of its framed self: the client
  // area grows by the frame, and the extra strip at the right and bottom shows the background.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setFixedSize(FramedSize());
}

void TMForm::CreateHandle() {
  if (!parentHandle_ || *parentHandle_ == 0) return;
  host_ = new platform::HostWindow(*parentHandle_, this);
  if (!host_->Exists()) {
    delete host_;
    host_ = nullptr;
    throw platform::HostWindowMissing(parentHandleText_);
  }
  winId();  // the native window, to be put inside the host's
  host_->Adopt(windowHandle());
  connect(host_, &platform::HostWindow::HostGone, this, &TMForm::HostGone);
  windowHandle()->installEventFilter(this);  // for the keyboard focus (eventFilter)
}

void TMForm::TakeKeyboardFocus() {
  // No window manager gives the keyboard to a window inside another program's window, and the
  // toolkit does not either: the window takes the input focus itself, so that Alt+S, Tab,
  // Enter and F1 reach it wherever the pointer rests.
  if (host_) host_->GiveKeyboardFocus(windowHandle());
}

bool TMForm::eventFilter(QObject* watched, QEvent* event) {
  // When the docked window first comes on screen, and whenever it is clicked (every click
  // anywhere on it reaches its native window first).
  if (watched == windowHandle()) {
    if (event->type() == QEvent::Expose && !focusTaken_ && windowHandle()->isExposed()) {
      focusTaken_ = true;
      TakeKeyboardFocus();
    } else if (event->type() == QEvent::MouseButtonPress) {
      TakeKeyboardFocus();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TMForm::PlaceOnScreen() {
  // Centred on the primary screen, halves rounded down and never negative. Docked, the same
  // numbers are positions inside the host window.
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QSize area = screen->geometry().size();
  const QSize outer = frameGeometry().size();
  const auto half = [](int free) { return std::max(0, free / 2); };
  move(half(area.width() - outer.width()), half(area.height() - outer.height()));
}

void TMForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous() || shown_) return;
  shown_ = true;
  // The show handler runs before the window is placed and comes on screen.
  App()->Guard([this] { FormShow(); });
  PlaceOnScreen();
}

void TMForm::closeEvent(QCloseEvent* event) {
  if (!App()->Guard([this] { FormClose(); })) {
    event->ignore();  // the result could not be written: the window stays open
    return;
  }
  event->accept();
  // Inside a host's window, closing does not end the message loop by itself.
  if (host_) QCoreApplication::exit(0);
}

void TMForm::HostGone() {
  // The host's window, and ours inside it, is gone: nobody can see or close us any more.
  const bool written = App()->Guard([this] { FormClose(); });
  QCoreApplication::exit(written ? 0 : 1);
}

void TMForm::HelpOnFocusedControl() {
  // The help context of the focused control or of the nearest of its parents that has one.
  for (QWidget* widget = focusWidget() ? focusWidget() : this; widget; widget = widget->parentWidget()) {
    if (const int context = widget->property(kHelpContextProperty).toInt(); context != 0) {
      App()->HelpContext(context);
      return;
    }
  }
}

}  // namespace educa::ui
