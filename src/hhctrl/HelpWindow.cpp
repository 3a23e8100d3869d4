// SPDX-License-Identifier: GPL-3.0-or-later
#include "hhctrl/HelpWindow.h"

#include "base/Ascii.h"

#include "hhctrl/ChmArchive.h"
#include "hhctrl/HelpBrowser.h"
#include "hhctrl/Text.h"
#include "platform/DrivePath.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace educa::hhctrl {

namespace {

// The length is passed with the data, so the whole string is converted, embedded NULs included,
// without searching for a terminator.
QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Slots run from the event loop, which no exception may cross. The function takes the
// signal's arguments, or none.
template <typename F>
auto Guarded(F function) {
  // The returned lambda owns a copy of the function and accepts any argument list, so one wrapper
  // fits every signal. When the function can take the signal's arguments they are forwarded;
  // otherwise it is called with none. For example, a `[this] { FocusPane(); }` connected to
  // `currentChanged(int)` is not invocable with an int, so it runs with no arguments.
  return [function](auto&&... arguments) {
    try {
      // `decltype(arguments)` is the forwarding-reference type of each argument, so the check asks
      // exactly what the forwarding call below would need.
      if constexpr (std::is_invocable_v<F, decltype(arguments)...>) {
        function(std::forward<decltype(arguments)>(arguments)...);
      } else {
        function();
      }
    } catch (...) {
      // What the slot did not finish stays undone; the window goes on answering.
    }
  };
}

// A sitemap's Local as an archive topic: "ms-its:EDUCA.chm::/a.htm" and
// "mk:@MSITStore:EDUCA.chm::/a.htm" name a page of this file too.
std::string LocalTopic(const std::string& local) {
  // Everything up to and including "::" is dropped, whichever file it names.
  // "ms-its:EDUCA.chm::/a.htm" gives "/a.htm", and a Local with no "::", such as "a.htm", comes
  // back unchanged.
  const std::size_t separator = local.find("::");
  return separator == std::string::npos ? local : local.substr(separator + 2);
}

// The key under which contents entries are looked up by page. Lowering it lets a page reached as
// "/Temas/A.HTM" find the entry written as "/temas/a.htm".
QString PageKey(const std::string& archivePath) { return FromUtf8(educa::AsciiLowered(archivePath)); }

// All three roles are the same number. That is harmless, because each is read only from its own
// widget: the index list, the contents tree or the search results.
constexpr int kEntryRole = Qt::UserRole;  // index list: position in index_
constexpr int kLocalRole = Qt::UserRole;  // contents tree: the Local, UTF-8 bytes
constexpr int kPageRole = Qt::UserRole;   // search results: position in the search's pages

// Zoom is a percentage, clamped to 50–300 and moved by 10 at a time. From 100, Ctrl++ gives 110;
// from 300 the zoom-in action is disabled.
constexpr int kMinZoom = 50, kMaxZoom = 300, kZoomStep = 10;
constexpr int kCascadeStep = 32;  // pixels between a help window and the next

// Where the windows' sizes, places and panes, and the pages' zoom, are kept: the desktop's
// settings folder (~/.config/TransVeloraEDUCA/ayuda.conf).
QSettings UserSettings() {
  // Native-format, per-user settings. The organization and application names decide the folder and
  // the file name.
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("TransVeloraEDUCA"),
                   QStringLiteral("ayuda"));
}

// The group of the settings of one help file's window: by the file's name, so that the file
// keeps its place wherever a new version of the program puts it.
QString FileGroup(const QString& path) { return QStringLiteral("archivos/") + QFileInfo(path).fileName().toLower(); }

// A printer, for "Imprimir", where the desktop's icon theme offers none.
QIcon PrinterIcon() {
  // One icon with pixmaps at four sizes, all drawn from the same 16-unit drawing, so each size is
  // sharp rather than scaled from another.
  QIcon icon;
  for (const int size : {16, 24, 32, 48}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // After this scale every coordinate below is in a 16×16 space. At size 32 each unit is two
    // pixels.
    painter.scale(size / 16.0, size / 16.0);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 0.8));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(4.5, 1.5, 7, 5));  // the sheet going in
    painter.setBrush(QColor(0x9a, 0xa4, 0xae));
    painter.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1.2, 1.2);  // the body
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(4.5, 9.5, 7, 5));  // the sheet coming out
    painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 0.6));
    painter.drawLine(QPointF(6, 11.5), QPointF(10, 11.5));
    painter.drawLine(QPointF(6, 13), QPointF(10, 13));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3c, 0xb0, 0x4a));
    painter.drawEllipse(QPointF(12.5, 7.5), 0.8, 0.8);  // the light
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

// The order of these calls matters. The browser must exist before the actions connect to its
// signals. The navigation toolbar, with back_ and forward_, must exist before CreatePageActions
// wires the history to them. RestoreSettings comes last because it needs the splitter, pane_ and
// the zoom actions, and the default size set just before it is what stays when nothing was saved.
HelpWindow::HelpWindow(QString path) : path_(std::move(path)) {
  // Closing a help window never counts toward the application quitting when its last window
  // closes.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(QFileInfo(path_).fileName());
  setWindowIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));

  CreatePage();
  // The page actions go on the same toolbar, after the navigation buttons.
  CreatePageActions(CreateNavigationActions());
  CreateTabs();
  CreateFindBar();

  auto* pagePane = new QWidget;
  auto* pageLayout = new QVBoxLayout(pagePane);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  pageLayout->setSpacing(0);
  // Stretch 1 gives all spare height to the page; the find bar keeps its own height.
  pageLayout->addWidget(browser_, 1);
  pageLayout->addWidget(findBar_);

  // Ctrl+wheel zooms the page as Ctrl++ and Ctrl+- do.
  browser_->viewport()->installEventFilter(this);

  splitter_ = new QSplitter(Qt::Horizontal);
  splitter_->addWidget(tabs_);
  splitter_->addWidget(pagePane);
  // Neither the pane nor the page can be dragged down to nothing. The stretch factors that follow
  // let the page, not the pane, take the window's extra width.
  splitter_->setChildrenCollapsible(false);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({250, 710});  // a page 640 pixels wide fits without scrolling
  setCentralWidget(splitter_);
  resize(960, 640);
  // Any saved size, place, divider and pane state replace the defaults set above.
  RestoreSettings();
}

// The page pane, whose marks stay visible while the keyboard is elsewhere.
void HelpWindow::CreatePage() {
  // Owned through the layout it is added to in the constructor.
  browser_ = new HelpBrowser;
  browser_->setFrameShape(QFrame::NoFrame);
  // What the find bar finds stays marked while the keyboard is in the bar.
  QPalette palette = browser_->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  browser_->setPalette(palette);
}

// The toolbar's first half: the navigation pane, back, forward and home.
QToolBar* HelpWindow::CreateNavigationActions() {
  auto* toolbar = addToolBar(QStringLiteral("Navegación"));
  toolbar->setMovable(false);
  toolbar->setFloatable(false);
  toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // No context menu, so the toolbar cannot be hidden by the user.
  toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
  // Checked means the navigation pane is shown. SetPaneVisible switches the text between "Ocultar"
  // and "Mostrar".
  pane_ = toolbar->addAction(style()->standardIcon(QStyle::SP_FileDialogListView), QStringLiteral("Ocultar"));
  pane_->setToolTip(QStringLiteral("Ocultar o mostrar el panel de navegación"));
  pane_->setCheckable(true);
  pane_->setChecked(true);
  connect(pane_, &QAction::toggled, this, Guarded([this](bool visible) { SetPaneVisible(visible); }));
  toolbar->addSeparator();
  back_ = toolbar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Atrás"));
  back_->setShortcut(QKeySequence::Back);
  back_->setToolTip(QStringLiteral("Volver a la página anterior (Alt+Izquierda)"));
  // Both history buttons start disabled. The browser's backwardAvailable and forwardAvailable
  // signals enable them once there is history.
  back_->setEnabled(false);
  forward_ = toolbar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Adelante"));
  forward_->setShortcut(QKeySequence::Forward);
  forward_->setToolTip(QStringLiteral("Ir a la página siguiente (Alt+Derecha)"));
  forward_->setEnabled(false);
  home_ = toolbar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Inicio"));
  home_->setToolTip(QStringLiteral("Ir a la página de inicio de la ayuda"));
  connect(back_, &QAction::triggered, browser_, &QTextBrowser::backward);
  connect(forward_, &QAction::triggered, browser_, &QTextBrowser::forward);
  // The archive is opened on first use. If opening fails, EnsureOpen has already shown the reason,
  // and no default topic is shown.
  connect(home_, &QAction::triggered, this, Guarded([this](bool) {
            if (EnsureOpen()) ShowDefaultTopic();
          }));
  return toolbar;
}

// The toolbar's second half and the window's own keys: print, zoom and find; and the page's
// history and links wired to them.
void HelpWindow::CreatePageActions(QToolBar* toolbar) {
  toolbar->addSeparator();
  // The theme's printer icon where there is one, else the drawn one.
  print_ =
      toolbar->addAction(QIcon::fromTheme(QStringLiteral("document-print"), PrinterIcon()), QStringLiteral("Imprimir"));
  print_->setShortcut(QKeySequence::Print);
  print_->setToolTip(QStringLiteral("Imprimir la página (Ctrl+P)"));
  connect(print_, &QAction::triggered, this, Guarded([this](bool) { Print(); }));
  zoomIn_ = toolbar->addAction(QStringLiteral("Ampliar"));
  // Ctrl+= as well as the standard zoom-in key, because '+' is a shifted key on many keyboard
  // layouts.
  zoomIn_->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  zoomIn_->setToolTip(QStringLiteral("Ampliar la página (Ctrl++, Ctrl+rueda)"));
  // SetZoom clamps, so pressing past 300 or below 50 does nothing.
  connect(zoomIn_, &QAction::triggered, this, Guarded([this](bool) { SetZoom(zoomPercent_ + kZoomStep); }));
  zoomOut_ = toolbar->addAction(QStringLiteral("Reducir"));
  zoomOut_->setShortcut(QKeySequence::ZoomOut);
  zoomOut_->setToolTip(QStringLiteral("Reducir la página (Ctrl+-, Ctrl+rueda)"));
  connect(zoomOut_, &QAction::triggered, this, Guarded([this](bool) { SetZoom(zoomPercent_ - kZoomStep); }));
  // Not on the toolbar. It is added to the window so that its Ctrl+0 shortcut works anywhere in
  // it; find_ below is added the same way for Ctrl+F.
  auto* zoomReset = new QAction(QStringLiteral("Tamaño normal"), this);
  zoomReset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
  connect(zoomReset, &QAction::triggered, this, Guarded([this](bool) { SetZoom(100); }));
  addAction(zoomReset);
  find_ = new QAction(QStringLiteral("Buscar en la página"), this);
  find_->setShortcut(QKeySequence::Find);
  connect(find_, &QAction::triggered, this, Guarded([this](bool) { ShowFindBar(); }));
  addAction(find_);
  connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);
  // Every source change, messages included, updates the title, zoom, search marks and contents
  // selection.
  connect(browser_, &QTextBrowser::sourceChanged, this, Guarded([this](const QUrl& url) { PageChanged(url); }));
  connect(browser_, &HelpBrowser::OtherFileLinked, this,
          Guarded([this](const QString& file, const QString& page) { OpenOtherFile(file, page); }));
}

// The contents tab: a page opens when its entry is chosen; a heading opens or closes.
QTreeWidget* HelpWindow::CreateContentsTree() {
  auto* contents = new QTreeWidget;
  contents->setHeaderHidden(true);
  contents->setColumnCount(1);
  contents->setUniformRowHeights(true);
  contents->setExpandsOnDoubleClick(true);
  contents->header()->setStretchLastSection(true);
  // Moving through the tree with the keyboard opens each entry's page. syncing_ is set while
  // PageChanged moves the current item to follow the page, so that move does not open the page a
  // second time.
  connect(contents, &QTreeWidget::currentItemChanged, this, Guarded([this](QTreeWidgetItem* current, QTreeWidgetItem*) {
            if (syncing_ || current == nullptr) return;
            const QByteArray local = current->data(0, kLocalRole).toByteArray();
            if (!local.isEmpty()) OpenLocal(local.toStdString());
          }));
  // A click on the current item emits no currentItemChanged, so the page is opened again here. An
  // entry with no Local is a heading, and a click opens or closes it instead.
  connect(contents, &QTreeWidget::itemClicked, this, Guarded([this](QTreeWidgetItem* item, int) {
            const QByteArray local = item->data(0, kLocalRole).toByteArray();
            if (local.isEmpty()) {
              item->setExpanded(!item->isExpanded());
            } else {
              OpenLocal(local.toStdString());
            }
          }));
  return contents;
}

// The index tab: the keyword typed picks the nearest entry; Return or "Mostrar" opens it.
QWidget* HelpWindow::CreateIndexPage() {
  auto* indexPage = new QWidget;
  auto* indexLayout = new QVBoxLayout(indexPage);
  indexLayout->setContentsMargins(6, 6, 6, 6);
  indexLayout->setSpacing(4);
  auto* prompt = new QLabel(QStringLiteral("&Escriba la palabra clave:"));
  keyword_ = new QLineEdit;
  keyword_->setClearButtonEnabled(true);
  // The label's "&E" mnemonic (Alt+E) moves the keyboard into the keyword field.
  prompt->setBuddy(keyword_);
  indexList_ = new QListWidget;
  indexList_->setUniformItemSizes(true);
  auto* showButton = new QPushButton(QStringLiteral("&Mostrar"));
  indexLayout->addWidget(prompt);
  indexLayout->addWidget(keyword_);
  indexLayout->addWidget(indexList_, 1);
  indexLayout->addWidget(showButton, 0, Qt::AlignRight);
  // textEdited fires only for typing. setText from a click or from LookUpKeyword does not
  // reselect, and LookUpKeyword calls SelectIndexMatch itself.
  connect(keyword_, &QLineEdit::textEdited, this, Guarded([this](const QString& text) { SelectIndexMatch(text); }));
  connect(keyword_, &QLineEdit::returnPressed, this, Guarded([this] { OpenIndexEntry(indexList_->currentItem()); }));
  connect(indexList_, &QListWidget::itemActivated, this,
          Guarded([this](QListWidgetItem* item) { OpenIndexEntry(item); }));
  // Trimmed to drop the indentation spaces BuildIndex adds for sub-entries.
  connect(indexList_, &QListWidget::itemClicked, this,
          Guarded([this](QListWidgetItem* item) { keyword_->setText(item->text().trimmed()); }));
  connect(showButton, &QPushButton::clicked, this,
          Guarded([this](bool) { OpenIndexEntry(indexList_->currentItem()); }));
  return indexPage;
}

// The search tab: the words typed, the button that searches, the topics found.
QWidget* HelpWindow::CreateSearchPage() {
  auto* searchPage = new QWidget;
  auto* searchLayout = new QVBoxLayout(searchPage);
  searchLayout->setContentsMargins(6, 6, 6, 6);
  searchLayout->setSpacing(4);
  auto* searchPrompt = new QLabel(QStringLiteral("Escriba las &palabras que desea buscar:"));
  searchText_ = new QLineEdit;
  searchText_->setClearButtonEnabled(true);
  searchPrompt->setBuddy(searchText_);
  auto* searchButton = new QPushButton(QStringLiteral("&Buscar"));
  auto* searchRow = new QHBoxLayout;
  searchRow->addWidget(searchText_, 1);
  searchRow->addWidget(searchButton);
  searchStatus_ = new QLabel(QStringLiteral("Seleccione el tema que desea ver:"));
  searchResults_ = new QListWidget;
  searchResults_->setUniformItemSizes(true);
  auto* searchShow = new QPushButton(QStringLiteral("&Mostrar"));
  searchLayout->addWidget(searchPrompt);
  searchLayout->addLayout(searchRow);
  searchLayout->addWidget(searchStatus_);
  searchLayout->addWidget(searchResults_, 1);
  searchLayout->addWidget(searchShow, 0, Qt::AlignRight);
  // One handler for Return and the button. Focus moves to the results only when there are some, so
  // arrows and Return pick a topic at once.
  const auto runSearch = Guarded([this] {
    Search(searchText_->text());
    if (searchResults_->count() > 0) searchResults_->setFocus();
  });
  connect(searchText_, &QLineEdit::returnPressed, this, runSearch);
  connect(searchButton, &QPushButton::clicked, this, runSearch);
  connect(searchResults_, &QListWidget::itemActivated, this,
          Guarded([this](QListWidgetItem* item) { OpenSearchResult(item); }));
  connect(searchShow, &QPushButton::clicked, this,
          Guarded([this](bool) { OpenSearchResult(searchResults_->currentItem()); }));
  return searchPage;
}

// The three tabs of the navigation pane, and F6 between the pane and the page.
void HelpWindow::CreateTabs() {
  contents_ = CreateContentsTree();
  QWidget* indexPage = CreateIndexPage();
  QWidget* searchPage = CreateSearchPage();
  tabs_ = new QTabWidget;
  tabs_->setDocumentMode(true);
  // Tab order is relied on elsewhere: 0 contents, 1 index, 2 search. FocusPane, ShowIndexTab,
  // LookUpKeyword and HighlightSearchWords test these indices, and EnsureOpen hides tab 1.
  tabs_->addTab(contents_, QStringLiteral("&Contenido"));
  tabs_->addTab(indexPage, QStringLiteral("Í&ndice"));
  tabs_->addTab(searchPage, QStringLiteral("Bu&scar"));
  // Each tab gives the keyboard to its tree or to its field to type in.
  connect(tabs_, &QTabWidget::currentChanged, this, Guarded([this] { FocusPane(); }));
  // F6 goes from the pane to the page and back, as in the system's help viewer.
  for (const QKeySequence& key : {QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6)}) {
    auto* shortcut = new QShortcut(key, this);
    connect(shortcut, &QShortcut::activated, this, Guarded([this] {
              // When nothing has focus, isAncestorOf is false, so F6 goes to the pane. With the
              // pane hidden, or the focus already in it, F6 goes to the page.
              if (tabs_->isVisible() && !tabs_->isAncestorOf(QApplication::focusWidget())) {
                FocusPane();
              } else {
                browser_->setFocus(Qt::ShortcutFocusReason);
              }
            }));
  }
}

void HelpWindow::CreateFindBar() {
  // The find bar under the page, hidden until Ctrl+F.
  findBar_ = new QWidget;
  auto* findLayout = new QHBoxLayout(findBar_);
  findLayout->setContentsMargins(6, 2, 6, 2);
  auto* findLabel = new QLabel(QStringLiteral("Buscar en la página:"));
  findText_ = new QLineEdit;
  findText_->setClearButtonEnabled(true);
  findLabel->setBuddy(findText_);
  auto* previous = new QToolButton;
  previous->setText(QStringLiteral("Anterior"));
  previous->setToolTip(QStringLiteral("Buscar hacia atrás (Mayús+Intro)"));
  auto* next = new QToolButton;
  next->setText(QStringLiteral("Siguiente"));
  next->setToolTip(QStringLiteral("Buscar hacia delante (Intro)"));
  findStatus_ = new QLabel;
  auto* closeFind = new QToolButton;
  closeFind->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  closeFind->setToolTip(QStringLiteral("Cerrar la barra de búsqueda (Esc)"));
  findLayout->addWidget(findLabel);
  findLayout->addWidget(findText_, 1);
  findLayout->addWidget(previous);
  findLayout->addWidget(next);
  findLayout->addWidget(findStatus_);
  findLayout->addWidget(closeFind);
  findBar_->hide();
  // Without this, each added letter would search after the current match. For example, with "ca"
  // matched at 40, typing "cas" looks again from 40 and extends the same match if it still fits.
  connect(findText_, &QLineEdit::textEdited, this, Guarded([this] {
            // Typing searches again from the start of the current match.
            QTextCursor cursor = browser_->textCursor();
            cursor.setPosition(cursor.selectionStart());
            browser_->setTextCursor(cursor);
            FindInPage(false);
          }));
  // Shift+Return searches backward; plain Return searches forward.
  connect(findText_, &QLineEdit::returnPressed, this,
          Guarded([this] { FindInPage(QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)); }));
  connect(next, &QToolButton::clicked, this, Guarded([this](bool) { FindInPage(false); }));
  connect(previous, &QToolButton::clicked, this, Guarded([this](bool) { FindInPage(true); }));
  connect(closeFind, &QToolButton::clicked, this, Guarded([this](bool) {
            findBar_->hide();
            browser_->setFocus();
          }));
  // The shortcut is scoped to the find bar and its children, so Escape closes the bar only while
  // the keyboard is in it.
  auto* escape =
      new QShortcut(QKeySequence(Qt::Key_Escape), findBar_, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, Guarded([this] {
            findBar_->hide();
            browser_->setFocus();
          }));
}

HelpWindow::~HelpWindow() {
  // A window closed by the user has already saved in closeEvent; only one still shown is saved
  // here.
  if (isVisible()) SaveSettings();
  // The archive member is destroyed before the base class deletes the child browser, so the
  // browser is detached from it first and can read nothing freed while it is torn down.
  browser_->SetArchive(nullptr, path_);
}

// Settings are saved before the base class handles the close, so geometry is taken while the
// window is still shown.
void HelpWindow::closeEvent(QCloseEvent* event) {
  try {
    SaveSettings();
  } catch (...) {
    // The place not kept (no memory for it): the window closes all the same, as the user asked.
  }
  QMainWindow::closeEvent(event);
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == browser_->viewport() && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers().testFlag(Qt::ControlModifier)) {
      // A standard wheel notch is 120, so 240 gives two steps and 20 percent. Smaller touchpad
      // deltas give 0 steps: the event is still eaten, and nothing zooms.
      const int steps = wheel->angleDelta().y() / 120;
      try {
        if (steps != 0) SetZoom(zoomPercent_ + steps * kZoomStep);
      } catch (...) {
        // No exception crosses the event loop: the page stays at the zoom it had.
      }
      // Consuming the event keeps the text view's own Ctrl+wheel zoom and its scrolling from also
      // acting.
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void HelpWindow::SaveSettings() const {
  QSettings settings = UserSettings();
  // Zoom is one value for all files; geometry, divider and pane state are kept per file. QSettings
  // writes them out when it is destroyed at the end of this method.
  settings.setValue(QStringLiteral("pagina/zoom"), zoomPercent_);
  settings.beginGroup(FileGroup(path_));
  settings.setValue(QStringLiteral("geometria"), saveGeometry());
  settings.setValue(QStringLiteral("divisor"), splitter_->saveState());
  settings.setValue(QStringLiteral("panel"), pane_->isChecked());
}

void HelpWindow::RestoreSettings() {
  QSettings settings = UserSettings();
  // SetZoomLevel rather than SetZoom: there is no page yet to reload, so only the value and the
  // enabled state of the buttons are set.
  SetZoomLevel(settings.value(QStringLiteral("pagina/zoom"), 100).toInt());
  // A file never shown before opens as the help windows did when they shared one place.
  const QString group = FileGroup(path_);
  // With no geometry of its own, the file reads the shared "ventana" group instead.
  settings.beginGroup(settings.contains(group + QStringLiteral("/geometria")) ? group : QStringLiteral("ventana"));
  const QByteArray geometry = settings.value(QStringLiteral("geometria")).toByteArray();
  // placed_ is true only when a saved geometry was actually restored. PlaceBesideOtherHelp uses it
  // to decide where an unplaced window starts.
  placed_ = !geometry.isEmpty() && restoreGeometry(geometry);
  const QByteArray divider = settings.value(QStringLiteral("divisor")).toByteArray();
  if (!divider.isEmpty()) splitter_->restoreState(divider);
  // Default checked. A saved false emits toggled, which hides the tabs through SetPaneVisible.
  pane_->setChecked(settings.value(QStringLiteral("panel"), true).toBool());
}

void HelpWindow::PlaceBesideOtherHelp() {
  QList<QRect> taken;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // Only other shown help windows count; other top-level widgets of the program are ignored.
    if (widget != this && widget->isVisible() && qobject_cast<HelpWindow*>(widget) != nullptr) {
      taken.append(widget->geometry());
    }
  }
  if (taken.isEmpty()) return;
  // A window with no place of its own opens down and right of the last one; one whose place
  // another has opens down and right of it, as many steps as it takes.
  QRect mine = geometry();
  // A window with no saved place starts on top of the last other help window, so the loop below
  // moves it at least one step.
  if (!placed_) mine.moveTopLeft(taken.last().topLeft());
  const QRect screen = this->screen() != nullptr ? this->screen()->availableGeometry() : QRect();
  const auto coincides = [&](const QRect& rect) {
    return std::any_of(taken.begin(), taken.end(), [&](const QRect& other) {
      // Two windows coincide when their top-left corners are less than 16 pixels apart, measured
      // as |dx|+|dy|. For example, another window at (100,100) and this one at (110,104) differ by
      // 14, so this one moves to (142,136).
      return (other.topLeft() - rect.topLeft()).manhattanLength() < kCascadeStep / 2;
    });
  };
  // At most 64 steps, so the loop ends even when every spot is taken; the window then stays where
  // the last step put it.
  for (int step = 0; step < 64 && coincides(mine); ++step) {
    mine.translate(kCascadeStep, kCascadeStep);
    if (!screen.isEmpty() && (mine.bottom() > screen.bottom() || mine.right() > screen.right())) {
      // Off the screen: back to its top, a little further right each time round.
      mine.moveTopLeft(screen.topLeft() + QPoint(kCascadeStep * (step % 8 + 1), 0));
    }
  }
  // Only the position changes; the size is kept.
  move(mine.topLeft());
}

void HelpWindow::SetPaneVisible(bool visible) {
  tabs_->setVisible(visible);
  pane_->setText(visible ? QStringLiteral("Ocultar") : QStringLiteral("Mostrar"));
  // The focus is moved out before the pane disappears, so the keyboard is not left on a hidden
  // widget.
  if (!visible && tabs_->isAncestorOf(QApplication::focusWidget())) browser_->setFocus();
}

void HelpWindow::FocusPane() {
  // With the pane hidden the page gets the keyboard; otherwise the current tab's own field or tree
  // gets it.
  if (!pane_->isChecked()) {
    browser_->setFocus(Qt::OtherFocusReason);
  } else if (tabs_->currentIndex() == 1) {
    keyword_->setFocus(Qt::OtherFocusReason);
  } else if (tabs_->currentIndex() == 2) {
    searchText_->setFocus(Qt::OtherFocusReason);
  } else {
    contents_->setFocus(Qt::OtherFocusReason);
  }
}

bool HelpWindow::EnsureOpen() {
  // The archive is opened once per window. A failure leaves archive_ null, so a later call tries
  // again and shows its message again.
  if (archive_) return true;
  ChmArchive::OpenError error = ChmArchive::OpenError::None;
  std::unique_ptr<ChmArchive> archive = ChmArchive::Open(QFile::encodeName(path_).toStdString(), error);
  std::optional<std::string> system;
  if (archive) system = archive->Read("/#SYSTEM");
  // An archive that opens but has no readable #SYSTEM is treated as damaged. The error is then
  // None, which falls to the last message.
  if (!archive || !system) {
    if (error == ChmArchive::OpenError::Missing) {
      ShowMessage(QStringLiteral("No se encuentra el archivo de ayuda %1.").arg(path_));
    } else if (error == ChmArchive::OpenError::Unreadable) {
      ShowMessage(QStringLiteral("No se puede leer el archivo de ayuda %1.").arg(path_));
    } else {
      ShowMessage(
          QStringLiteral("El archivo de ayuda %1 está dañado o no es un archivo de ayuda compilada.").arg(path_));
    }
    return false;
  }
  archive_ = std::move(archive);
  // An object missing from the archive reaches the parsers as empty bytes rather than stopping the
  // opening.
  const auto bytes = [](const std::optional<std::string>& object) {
    return object ? Bytes(reinterpret_cast<const std::uint8_t*>(object->data()), object->size()) : Bytes();
  };
  system_ = ParseSystem(bytes(system));
  const auto ivb = archive_->Read("/#IVB");
  const auto strings = archive_->Read("/#STRINGS");
  // Context numbers map to topics through #IVB and #STRINGS, with the topic strings read in the
  // file's code page.
  contextMap_ = ParseContextMap(bytes(ivb), bytes(strings), system_.codePage);

  // The contents are kept in a variable because the start page search below also walks them.
  const std::vector<SitemapEntry> contents = ReadSitemap(system_.contentsFile, ".hhc");
  BuildContents(contents);
  BuildIndex(ReadSitemap(system_.indexFile, ".hhk"));
  tabs_->setTabVisible(1, !index_.empty());  // a file with no index has no index tab

  const ArchivePaths& paths = archive_->Paths();
  std::optional<std::string> start;
  // The start page is the first found, in this order: #SYSTEM's default topic, the first contents
  // entry with a topic, the first .htm, then the first .html. If none resolves it stays empty, and
  // ShowDefaultTopic then shows a message.
  if (!system_.defaultTopic.empty()) start = paths.Resolve(LocalTopic(system_.defaultTopic));
  for (std::size_t i = 0; !start && i < contents.size(); ++i) {
    if (!contents[i].topics.empty()) start = paths.Resolve(LocalTopic(contents[i].topics.front().local));
  }
  if (!start) start = paths.FirstWithExtension(".htm");
  if (!start) start = paths.FirstWithExtension(".html");
  defaultTopic_ = start.value_or(std::string());

  // The browser gets the archive only once everything is parsed, with the file's code page for
  // pages that declare no character set.
  browser_->SetArchive(archive_.get(), path_, system_.codePage);
  UpdateTitle();
  return true;
}

std::vector<SitemapEntry> HelpWindow::ReadSitemap(const std::string& named, const char* extension) const {
  const ArchivePaths& paths = archive_->Paths();
  std::optional<std::string> path;
  // A named sitemap that does not resolve falls back to the first file with the extension. No such
  // file, or an unreadable one, gives an empty list.
  if (!named.empty()) path = paths.Resolve(named);
  if (!path) path = paths.FirstWithExtension(extension);
  if (!path) return {};
  const auto text = archive_->Read(*path);
  return text ? ParseSitemap(*text, system_.codePage) : std::vector<SitemapEntry>();
}

void HelpWindow::BuildContents(const std::vector<SitemapEntry>& entries) {
  contents_->clear();
  itemsByPage_.clear();
  const QIcon folder = style()->standardIcon(QStyle::SP_DirClosedIcon);
  const QIcon page = style()->standardIcon(QStyle::SP_FileIcon);
  // Depths may jump. A depth deeper than the parents known is clamped to one below the last item.
  // For depths 0,1,2,1: A goes on top; B under A; C under B; and the last resizes parents back to
  // [A] and goes under A.
  std::vector<QTreeWidgetItem*> parents;  // parents[d] holds the last item of depth d
  for (const SitemapEntry& entry : entries) {
    const std::size_t depth = std::min<std::size_t>(static_cast<std::size_t>(entry.depth), parents.size());
    parents.resize(depth);
    auto* item = depth == 0 ? new QTreeWidgetItem(contents_) : new QTreeWidgetItem(parents.back());
    parents.push_back(item);
    QString name = FromUtf8(entry.name);
    // An entry without a name shows its first topic's title.
    if (name.isEmpty() && !entry.topics.empty()) name = FromUtf8(entry.topics.front().title);
    item->setText(0, name);
    item->setToolTip(0, name);
    item->setIcon(0, page);
    if (!entry.topics.empty()) {
      const std::string& local = entry.topics.front().local;
      item->setData(0, kLocalRole, QByteArray::fromStdString(local));
      if (archive_) {
        if (const auto resolved = archive_->Paths().Resolve(LocalTopic(local))) {
          const QString key = PageKey(*resolved);
          // When several entries open the same page, the first one in the tree is the one
          // PageChanged selects.
          if (!itemsByPage_.contains(key)) itemsByPage_.insert(key, item);
        }
      }
    }
    // A parent becomes a folder only once it has a child; every item starts with the page icon.
    if (depth > 0) parents[depth - 1]->setIcon(0, folder);
  }
  // Only top-level entries open; deeper headings stay closed until clicked.
  for (int i = 0; i < contents_->topLevelItemCount(); ++i) contents_->topLevelItem(i)->setExpanded(true);
}

void HelpWindow::BuildIndex(const std::vector<SitemapEntry>& entries) {
  index_ = entries;
  indexList_->clear();
  for (std::size_t i = 0; i < index_.size(); ++i) {
    // Four spaces per level, up to level 8, so at most 32 spaces. The position stored in
    // kEntryRole maps a row back to index_ whatever its text.
    const QString indent(std::min(index_[i].depth, 8) * 4, QLatin1Char(' '));
    auto* item = new QListWidgetItem(indent + FromUtf8(index_[i].name), indexList_);
    item->setData(kEntryRole, static_cast<qulonglong>(i));
  }
}

void HelpWindow::ShowContentsTab() { tabs_->setCurrentIndex(0); }

void HelpWindow::ShowIndexTab() {
  // A file without an index has its tab hidden, and the index is then never shown.
  if (!tabs_->isTabVisible(1)) return;
  tabs_->setCurrentIndex(1);
  keyword_->setFocus();
}

int HelpWindow::Search(const QString& words) {
  // Old results go first, so a failed open leaves the list empty; the return value is the number
  // of topics found.
  searchResults_->clear();
  if (!EnsureOpen()) return 0;
  // The search index is built once per window from every .htm and .html page, decoded in the
  // file's code page. The override cursor is restored once the pages are added; an exception
  // thrown while reading would skip that restore and the wait cursor would stay.
  if (!search_) {
    // Every page of the file, read once: the first search pays for it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    search_ = std::make_unique<TextSearch>();
    for (const std::string& name : archive_->Paths().Names()) {
      const std::string lowered = educa::AsciiLowered(name);
      if (!lowered.ends_with(".htm") && !lowered.ends_with(".html")) continue;
      if (const auto page = archive_->Read(name)) search_->AddPage(name, PageToUtf8(*page, system_.codePage));
    }
    QApplication::restoreOverrideCursor();
  }
  const std::vector<TextSearch::Result> results = search_->Find(words);
  // Kept so that HighlightSearchWords can mark these words on the pages the results open.
  searchWords_ = TextSearch::Words(words);
  for (const TextSearch::Result& result : results) {
    const TextSearch::Page& page = search_->Pages()[result.page];
    auto* item = new QListWidgetItem(page.title, searchResults_);
    item->setToolTip(FromUtf8(page.path));
    item->setData(kPageRole, static_cast<qulonglong>(result.page));
  }
  if (searchWords_.isEmpty()) {
    searchStatus_->setText(QStringLiteral("Escriba una o más palabras."));
  } else if (results.empty()) {
    searchStatus_->setText(QStringLiteral("No se ha encontrado ningún tema."));
  } else {
    searchStatus_->setText(results.size() == 1 ? QStringLiteral("1 tema encontrado:")
                                               : QStringLiteral("%1 temas encontrados:").arg(results.size()));
    // The first result is made current, so Return or "Mostrar" opens it without a click.
    searchResults_->setCurrentRow(0);
  }
  return static_cast<int>(results.size());
}

void HelpWindow::OpenSearchResult(QListWidgetItem* item) {
  if (item == nullptr || !search_) return;
  const auto position = static_cast<std::size_t>(item->data(kPageRole).toULongLong());
  // A stored position past the search's pages is ignored.
  if (position >= search_->Pages().size()) return;
  const std::string& path = search_->Pages()[position].path;
  // A message page has no archive path, so it never equals a result path and the result is loaded.
  if (HelpBrowser::ArchivePathOf(browser_->source()) == path) {
    HighlightSearchWords();  // the page is shown already
  } else {
    ShowArchivePath(path, {});
  }
}

void HelpWindow::HighlightSearchWords() {
  QList<QTextEdit::ExtraSelection> selections;
  // Marks are drawn only while the search tab is showing. Otherwise the empty list set at the end
  // removes any earlier marks.
  const bool searched = tabs_->currentIndex() == 2 && !searchWords_.isEmpty();
  if (searched) {
    // The page's text folded as the search folds it, character for character, so that a
    // match's position is its place in the page.
    const QString text = TextSearch::Folded(browser_->document()->toPlainText());
    QTextCharFormat marked;
    marked.setBackground(QColor(0xFF, 0xE0, 0x60));
    marked.setForeground(Qt::black);
    const auto isWordCharacter = [](QChar c) { return c.isLetterOrNumber() || c.isMark(); };
    bool first = true;
    // Matches may start only where a word starts: a word character after a non-word character, or
    // any Han character, since each Han character can start a word.
    for (qsizetype at = 0; at < text.size(); ++at) {
      if (!isWordCharacter(text[at]) ||
          (at > 0 && isWordCharacter(text[at - 1]) && text[at].script() != QChar::Script_Han))
        continue;
      for (const QString& word : std::as_const(searchWords_)) {
        // A search word matches as a prefix, and the mark runs to the end of the page's word. For
        // example, "impr" in "para imprimir." matches at 5, and the mark ends at 13, covering
        // "imprimir". At each place only the first matching search word is marked.
        if (!QStringView(text).mid(at).startsWith(word)) continue;
        qsizetype end = at + word.size();
        while (end < text.size() && isWordCharacter(text[end]) && text[end].script() != QChar::Script_Han) ++end;
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(browser_->document());
        selection.cursor.setPosition(static_cast<int>(at));
        selection.cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
        selection.format = marked;
        selections.append(selection);
        if (first) {
          // The first match in view.
          QTextCursor cursor = selection.cursor;
          cursor.clearSelection();
          browser_->setTextCursor(cursor);
          browser_->ensureCursorVisible();
          first = false;
        }
        break;
      }
    }
  }
  browser_->setExtraSelections(selections);
}

void HelpWindow::SetZoomLevel(int percent) {
  // The enabled states follow the clamped value: at 300 zoom-in is disabled, at 50 zoom-out is.
  zoomPercent_ = std::clamp(percent, kMinZoom, kMaxZoom);
  zoomIn_->setEnabled(zoomPercent_ < kMaxZoom);
  zoomOut_->setEnabled(zoomPercent_ > kMinZoom);
}

void HelpWindow::SetZoom(int percent) {
  percent = std::clamp(percent, kMinZoom, kMaxZoom);
  if (percent == zoomPercent_) return;
  SetZoomLevel(percent);
  // The page again as it came, then at the new size, at the same place in it.
  QScrollBar* bar = browser_->verticalScrollBar();
  // The scroll place is kept as a fraction of the range. For example, 300 of 1200 is 0.25; after
  // zooming, with a maximum of 1500, it is restored to 375.
  const double place = bar->maximum() > 0 ? static_cast<double>(bar->value()) / bar->maximum() : 0.0;
  pageZoomed_ = false;
  // The page is reloaded at its natural size, because ApplyZoom scales whatever sizes the document
  // holds. If the reload emits sourceChanged, PageChanged has already zoomed and set pageZoomed_;
  // otherwise the zoom is applied here.
  browser_->reload();
  if (!pageZoomed_) {
    ApplyZoom();
    HighlightSearchWords();
  }
  bar->setValue(static_cast<int>(place * bar->maximum() + 0.5));
}

void HelpWindow::ApplyZoom() {
  pageZoomed_ = true;
  // At 100 the freshly loaded page already has its natural sizes, so nothing is changed.
  if (zoomPercent_ == 100) return;
  // Every text of the page grows or shrinks, also where its style sheet fixes a size.
  const double factor = zoomPercent_ / 100.0;
  QTextDocument* document = browser_->document();
  // These format edits are not meant for undo, so the undo stack does not keep them.
  document->setUndoRedoEnabled(false);
  QFont base = document->defaultFont();
  const double basePoints = base.pointSizeF() > 0 ? base.pointSizeF() : 10.0;
  QTextCursor cursor(document);
  cursor.beginEditBlock();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      QTextCharFormat format = fragment.charFormat();
      if (format.hasProperty(QTextFormat::FontPixelSize)) {
        // Pixel sizes scale and round, with a minimum of 1. At factor 1.5, 13 pixels become 20
        // (19.5 plus 0.5, truncated).
        format.setProperty(
            QTextFormat::FontPixelSize,
            std::max(1, static_cast<int>(format.intProperty(QTextFormat::FontPixelSize) * factor + 0.5)));
      } else {
        // The size the text is drawn at: a heading's own size ("font-size" in its style sheet
        // notwithstanding) or the page's, then that size scaled, fixed.
        double points = basePoints;
        if (format.hasProperty(QTextFormat::FontPointSize) || format.hasProperty(QTextFormat::FontSizeAdjustment)) {
          points = format.font().pointSizeF();
        }
        // The relative adjustment is removed so the fixed size just set is not enlarged or reduced
        // again.
        format.clearProperty(QTextFormat::FontSizeAdjustment);
        format.setFontPointSize(points * factor);
      }
      if (format.isImageFormat()) {
        QTextImageFormat image = format.toImageFormat();
        // Only an image with a width or height given in its format is scaled. One shown at its own
        // size keeps that size.
        if (image.width() > 0) image.setWidth(image.width() * factor);
        if (image.height() > 0) image.setHeight(image.height() * factor);
        format = image;
      }
      // Each fragment is selected and reformatted inside one edit block, so the document is
      // changed as a single edit.
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      cursor.setCharFormat(format);
    }
  }
  cursor.endEditBlock();
}

void HelpWindow::ShowFindBar() {
  findBar_->show();
  const QString selected = browser_->textCursor().selectedText();
  // A selection within one paragraph fills the field; one spanning paragraphs leaves what was
  // typed before.
  if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) findText_->setText(selected);
  // Everything is selected, so typing replaces the previous text.
  findText_->selectAll();
  findText_->setFocus();
}

void HelpWindow::FindInPage(bool backward) {
  findStatus_->clear();
  // The red background from a failed search is cleared before each new attempt.
  findText_->setStyleSheet(QString());
  // Accents and letter case aside, as "Buscar" finds words: the page's text and the text wanted
  // folded alike, character for character, so that a match's place is its place in the page.
  const QString wanted = TextSearch::Folded(findText_->text());
  if (wanted.isEmpty()) return;
  const QString text = TextSearch::Folded(browser_->document()->toPlainText());
  const QTextCursor current = browser_->textCursor();
  const auto findFrom = [&](qsizetype from) {
    if (!backward) return text.indexOf(wanted, from);
    // QString::lastIndexOf reads -1 as "from the end", so a start before the page must give no
    // match here to make the wrap below happen.
    return from < 0 ? qsizetype{-1} : text.lastIndexOf(wanted, from);
  };
  // Forward searches start after the current match, backward ones just before it. With matches at
  // 10 and 50 and 50–54 selected, forward finds nothing after 54, wraps to 0, finds 10 and says
  // so.
  qsizetype at = findFrom(backward ? current.selectionStart() - 1 : current.selectionEnd());
  if (at < 0) {
    // Past the end (or the start): once more from the other end.
    at = findFrom(backward ? text.size() - 1 : 0);
    if (at < 0) {
      findStatus_->setText(QStringLiteral("No se encuentra"));
      findText_->setStyleSheet(QStringLiteral("QLineEdit { background-color: #f6d0d0; }"));
      return;
    }
    findStatus_->setText(backward ? QStringLiteral("Desde el final de la página")
                                  : QStringLiteral("Desde el principio de la página"));
  }
  QTextCursor found(browser_->document());
  found.setPosition(static_cast<int>(at));
  found.setPosition(static_cast<int>(at + wanted.size()), QTextCursor::KeepAnchor);
  browser_->setTextCursor(found);
  browser_->ensureCursorVisible();
}

void HelpWindow::Print() {
  // The system's print dialog speaks Spanish with Qt's own translations, unless the program
  // has brought some already.
  static QTranslator* qtTranslation = nullptr;
  // The untranslated "Print" coming back means no Qt translation is installed yet. The translator
  // is created once per process, owned by the application; if loading fails it stays created but
  // not installed, and no later call tries again.
  if (qtTranslation == nullptr && QCoreApplication::translate("QPrintDialog", "Print") == QLatin1String("Print")) {
    qtTranslation = new QTranslator(QCoreApplication::instance());
    if (qtTranslation->load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QCoreApplication::installTranslator(qtTranslation);
    }
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(browser_->documentTitle());
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle(QStringLiteral("Imprimir"));
  // With text selected, the dialog starts with "selection" chosen as the print range.
  if (browser_->textCursor().hasSelection()) dialog.setOption(QAbstractPrintDialog::PrintSelection);
  if (dialog.exec() != QDialog::Accepted) return;
  browser_->print(&printer);
}

void HelpWindow::ShowDefaultTopic() {
  if (!archive_) return;
  // An opened file with no page at all shows a message instead of an empty pane.
  if (defaultTopic_.empty()) {
    ShowMessage(QStringLiteral("El archivo de ayuda %1 no tiene ninguna página que mostrar.").arg(path_));
    return;
  }
  ShowArchivePath(defaultTopic_, {});
}

void HelpWindow::ShowTopic(const std::string& topic) {
  if (!archive_) return;
  const std::size_t hash = topic.find('#');
  // The part after the first '#' becomes the URL's fragment; the topic as written goes to Resolve.
  const QString fragment = hash == std::string::npos ? QString() : FromUtf8(topic.substr(hash + 1));
  const auto resolved = archive_->Paths().Resolve(topic);
  if (!resolved) {
    ShowMessage(QStringLiteral("No se encuentra la página %1 en %2.").arg(FromUtf8(topic), path_));
    return;
  }
  ShowArchivePath(*resolved, fragment);
}

void HelpWindow::ShowContext(std::uint32_t context) {
  if (!archive_) return;
  // The first mapping with the number wins. A number with none shows a message naming the number
  // and the file.
  for (const ContextTopic& entry : contextMap_) {
    if (entry.context == context) {
      ShowTopic(entry.topic);
      return;
    }
  }
  ShowMessage(QStringLiteral("El contexto de ayuda %1 no está asignado a ningún tema en %2.").arg(context).arg(path_));
}

void HelpWindow::ShowArchivePath(const std::string& archivePath, const QString& fragment) {
  // Records that the pane has been given something to show; ShowMessage below does the same.
  showsSomething_ = true;
  browser_->setSource(HelpBrowser::UrlFor(archivePath, fragment));
}

void HelpWindow::ShowMessage(const QString& text) {
  showsSomething_ = true;
  browser_->ShowMessage(text);
}

void HelpWindow::OpenLocal(const std::string& local) {
  if (!archive_) return;
  // A Local is tried as a web address first, then as a page of another help file, and only then as
  // a page of this file.
  if (HelpBrowser::OpenWebAddress(FromUtf8(local))) return;  // a web address: the desktop's browser
  if (const auto other = HelpBrowser::OtherFileLink(FromUtf8(local), path_)) {
    OpenOtherFile(other->file, other->page);
    return;
  }
  ShowTopic(LocalTopic(local));
}

void HelpWindow::OpenOtherFile(const QString& file, const QString& page) {
  // Beside this file, by its name in any letter case.
  const QString path =
      QString::fromStdString(platform::ResolveFile(QFileInfo(path_).path().toStdString(), file.toStdString()));
  if (!QFileInfo(path).isFile()) {
    // A file renamed still names itself by its old name: the page, when this file has it.
    if (archive_ && archive_->Paths().Resolve(page.toStdString())) {
      ShowTopic(page.toStdString());
    } else {
      ShowMessage(QStringLiteral("No se encuentra el archivo de ayuda %1.").arg(path));
    }
    return;
  }
  // The full path found beside this file goes out with the page.
  emit OtherFileWanted(path, page);
}

void HelpWindow::OpenIndexEntry(QListWidgetItem* item) {
  if (item == nullptr) return;
  const auto position = static_cast<std::size_t>(item->data(kEntryRole).toULongLong());
  if (position >= index_.size()) return;
  const SitemapEntry& entry = index_[position];
  // An entry with no topic does nothing; one with several offers a menu.
  if (entry.topics.empty()) return;
  if (entry.topics.size() == 1) {
    OpenLocal(entry.topics.front().local);
    return;
  }
  OfferTopics(entry.topics, item);
}

void HelpWindow::OfferTopics(const std::vector<SitemapTopic>& topics, QListWidgetItem* under) {
  // Several topics under one keyword: the user picks one from a menu under the entry.
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("temasEncontrados"));
  // The menu deletes itself when closed. Each action captures its own copy of the Local, so
  // nothing refers to the topics vector after this call.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addSection(QStringLiteral("Temas encontrados"));
  for (const SitemapTopic& topic : topics) {
    const QString title = FromUtf8(topic.title.empty() ? topic.local : topic.title);
    const std::string local = topic.local;
    menu->addAction(title, this, Guarded([this, local] { OpenLocal(local); }));
  }
  const QRect rect = indexList_->visualItemRect(under);
  menu->popup(indexList_->viewport()->mapToGlobal(rect.bottomLeft()));
  // actions() includes the section heading at position 0, so position 1 is the first topic.
  // value() gives null when out of range.
  if (!menu->actions().isEmpty()) menu->setActiveAction(menu->actions().value(1));
}

void HelpWindow::SelectIndexMatch(const QString& typed) {
  const QString wanted = typed.trimmed();
  if (wanted.isEmpty() || indexList_->count() == 0) return;
  QListWidgetItem* best = nullptr;
  // Three tries in order: the first entry starting with the typed text (indentation trimmed, case
  // ignored); else the first that sorts at or after it, as in a paper index; else the last entry.
  // Typing "zz" in an index from "a" to "y" selects the last entry.
  for (int row = 0; row < indexList_->count() && best == nullptr; ++row) {
    QListWidgetItem* item = indexList_->item(row);
    if (item->text().trimmed().startsWith(wanted, Qt::CaseInsensitive)) best = item;
  }
  // No entry starts so: the first one that sorts after what was typed, as a paper index.
  for (int row = 0; row < indexList_->count() && best == nullptr; ++row) {
    QListWidgetItem* item = indexList_->item(row);
    if (QString::localeAwareCompare(item->text().trimmed().toCaseFolded(), wanted.toCaseFolded()) >= 0) best = item;
  }
  if (best == nullptr) best = indexList_->item(indexList_->count() - 1);
  indexList_->setCurrentItem(best);
  indexList_->scrollToItem(best, QAbstractItemView::PositionAtTop);
}

bool HelpWindow::LookUpKeyword(const QString& keyword) {
  // Returns true only when an entry matching the keyword exactly had a single topic and that topic
  // was opened.
  if (!tabs_->isTabVisible(1)) return false;
  ShowIndexTab();
  keyword_->setText(keyword);
  SelectIndexMatch(keyword);
  const QString wanted = keyword.trimmed();
  if (wanted.isEmpty()) return false;
  for (int row = 0; row < indexList_->count(); ++row) {
    QListWidgetItem* item = indexList_->item(row);
    if (item->text().trimmed().compare(wanted, Qt::CaseInsensitive) != 0) continue;
    const auto position = static_cast<std::size_t>(item->data(kEntryRole).toULongLong());
    if (position >= index_.size() || index_[position].topics.empty()) continue;
    indexList_->setCurrentItem(item);
    if (index_[position].topics.size() > 1) {
      // The choice, as "Mostrar" offers it, once the window is up where the menu goes.
      QTimer::singleShot(0, this, Guarded([this, position] {
                           if (position < index_.size() && isVisible()) {
                             QListWidgetItem* current = indexList_->currentItem();
                             if (current != nullptr) OfferTopics(index_[position].topics, current);
                           }
                         }));
      return false;
    }
    OpenLocal(index_[position].topics.front().local);
    return true;
  }
  return false;
}

void HelpWindow::Present() {
  if (!isVisible()) {
    // Placement happens only when the window first appears, never when it is merely raised.
    PlaceBesideOtherHelp();
    // The keyboard starts in the pane, not on its tabs, where arrows would do nothing.
    QWidget* focus = focusWidget();
    if (focus == nullptr || focus == tabs_->tabBar()) FocusPane();
  }
  // A minimized window is restored before it is raised and activated.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void HelpWindow::PageChanged(const QUrl& url) {
  UpdateTitle();
  ApplyZoom();
  HighlightSearchWords();
  const std::string path = HelpBrowser::ArchivePathOf(url);
  // A page with no contents entry, or a message page with no archive path, clears the tree's
  // selection.
  QTreeWidgetItem* item = path.empty() ? nullptr : itemsByPage_.value(PageKey(path));
  // Guards against the tree's currentItemChanged opening the page again while the tree follows the
  // page.
  syncing_ = true;
  if (item != nullptr) {
    contents_->setCurrentItem(item);
    contents_->scrollToItem(item);
  } else {
    contents_->clearSelection();
    contents_->setCurrentItem(nullptr);
  }
  syncing_ = false;
}

void HelpWindow::UpdateTitle() {
  QString file = FromUtf8(system_.title).trimmed();
  if (file.isEmpty()) file = QFileInfo(path_).fileName();
  const QString page = browser_->documentTitle().simplified();
  // "Page - File" when the page has a title, for example "Inicio - ayuda.chm"; otherwise just the
  // file's title or name.
  setWindowTitle(page.isEmpty() ? file : page + QStringLiteral(" - ") + file);
}

}  // namespace educa::hhctrl
