// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/hhctrl/HelpWindow.h"

#include "base/Ascii.h"

#include "help/hhctrl/ChmArchive.h"
#include "help/hhctrl/HelpBrowser.h"
#include "help/hhctrl/Text.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <type_traits>
#include <utility>

namespace hhctrl {

namespace {

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Slots run from the event loop, which no exception may cross. The function takes the
// signal's arguments, or none.
template <typename F>
auto Guarded(F function) {
  // Example: a lambda taking (bool) gets the "triggered" flag, while one taking nothing, connected
  // to returnPressed, is called without arguments. Anything thrown is dropped.
  return [function](auto&&... arguments) {
    try {
      if constexpr (std::is_invocable_v<F, decltype(arguments)...>) {
        function(std::forward<decltype(arguments)>(arguments)...);
      } else {
        function();
      }
    } catch (...) {
    }
  };
}

// A sitemap's Local as an archive topic: "ms-its:EDUCA.chm::/a.htm" and
// "mk:@MSITStore:EDUCA.chm::/a.htm" name a page of this file too.
std::string LocalTopic(const std::string& local) {
  // Example: "ms-its:EDUCA.chm::/a.htm" gives "/a.htm", while "a.htm" with no "::" stays as it is.
  const std::size_t separator = local.find("::");
  return separator == std::string::npos ? local : local.substr(separator + 2);
}

// Keys ignore the case of A to Z, so "/Intro.HTM" and "/intro.htm" find the same contents item.
QString PageKey(const std::string& archivePath) { return FromUtf8(educa::AsciiLowered(archivePath)); }

constexpr int kEntryRole = Qt::UserRole;  // index list: position in index_
// Same role value as kEntryRole; they live in different widgets, so they never meet.
constexpr int kLocalRole = Qt::UserRole;  // contents tree: the Local, UTF-8 bytes

}  // namespace

HelpWindow::HelpWindow(QString path) : path_(std::move(path)) {
  // Closing the help window does not count toward quitting the application.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(QFileInfo(path_).fileName());
  setWindowIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));

  // The archive is not opened here; EnsureOpen opens it when it is first needed.
  browser_ = new HelpBrowser;
  browser_->setFrameShape(QFrame::NoFrame);

  auto* toolbar = addToolBar(QStringLiteral("Navegación"));
  toolbar->setMovable(false);
  toolbar->setFloatable(false);
  toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
  back_ = toolbar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Atrás"));
  back_->setShortcut(QKeySequence::Back);
  back_->setToolTip(QStringLiteral("Volver a la página anterior (Alt+Izquierda)"));
  back_->setEnabled(false);
  forward_ = toolbar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Adelante"));
  forward_->setShortcut(QKeySequence::Forward);
  forward_->setToolTip(QStringLiteral("Ir a la página siguiente (Alt+Derecha)"));
  forward_->setEnabled(false);
  home_ = toolbar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Inicio"));
  home_->setToolTip(QStringLiteral("Ir a la página de inicio de la ayuda"));
  connect(back_, &QAction::triggered, browser_, &QTextBrowser::backward);
  connect(forward_, &QAction::triggered, browser_, &QTextBrowser::forward);
  // The start page opens the archive first if it is not open yet.
  connect(home_, &QAction::triggered, this, Guarded([this](bool) {
            if (EnsureOpen()) ShowDefaultTopic();
          }));
  // The history buttons follow the browser's history, so they start disabled and enable
  // themselves.
  connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);
  // Each page change updates the title and moves the contents selection to that page.
  connect(browser_, &QTextBrowser::sourceChanged, this, Guarded([this](const QUrl& url) { PageChanged(url); }));

  contents_ = new QTreeWidget;
  contents_->setHeaderHidden(true);
  contents_->setColumnCount(1);
  contents_->setUniformRowHeights(true);
  contents_->setExpandsOnDoubleClick(true);
  contents_->header()->setStretchLastSection(true);
  connect(contents_, &QTreeWidget::currentItemChanged, this,
          Guarded([this](QTreeWidgetItem* current, QTreeWidgetItem*) {
            // syncing_ is set while PageChanged moves the selection, so that move does not open
            // the page a second time. Moves made with the keyboard do open the page.
            if (syncing_ || current == nullptr) return;
            const QByteArray local = current->data(0, kLocalRole).toByteArray();
            if (!local.isEmpty()) OpenLocal(local.toStdString());
          }));
  // A click on the current item does not change the current item, so its page is opened here
  // again. An item without a Local only opens or closes.
  connect(contents_, &QTreeWidget::itemClicked, this, Guarded([this](QTreeWidgetItem* item, int) {
            const QByteArray local = item->data(0, kLocalRole).toByteArray();
            if (local.isEmpty()) {
              item->setExpanded(!item->isExpanded());
            } else {
              OpenLocal(local.toStdString());
            }
          }));

  auto* indexPage = new QWidget;
  auto* indexLayout = new QVBoxLayout(indexPage);
  indexLayout->setContentsMargins(6, 6, 6, 6);
  indexLayout->setSpacing(4);
  auto* prompt = new QLabel(QStringLiteral("&Escriba la palabra clave:"));
  keyword_ = new QLineEdit;
  keyword_->setClearButtonEnabled(true);
  prompt->setBuddy(keyword_);
  indexList_ = new QListWidget;
  indexList_->setUniformItemSizes(true);
  auto* showButton = new QPushButton(QStringLiteral("&Mostrar"));
  indexLayout->addWidget(prompt);
  indexLayout->addWidget(keyword_);
  indexLayout->addWidget(indexList_, 1);
  indexLayout->addWidget(showButton, 0, Qt::AlignRight);
  // textEdited fires only for typing, not for setText, so LookUpKeyword selects the match itself.
  connect(keyword_, &QLineEdit::textEdited, this, Guarded([this](const QString& text) { SelectIndexMatch(text); }));
  connect(keyword_, &QLineEdit::returnPressed, this, Guarded([this] { OpenIndexEntry(indexList_->currentItem()); }));
  connect(indexList_, &QListWidget::itemActivated, this, Guarded([this](QListWidgetItem* item) { OpenIndexEntry(item); }));
  connect(indexList_, &QListWidget::itemClicked, this, Guarded([this](QListWidgetItem* item) {
            // Clicking only copies the entry into the field; trimming drops the indentation
            // BuildIndex adds.
            keyword_->setText(item->text().trimmed());
          }));
  connect(showButton, &QPushButton::clicked, this, Guarded([this](bool) { OpenIndexEntry(indexList_->currentItem()); }));

  tabs_ = new QTabWidget;
  tabs_->setDocumentMode(true);
  tabs_->addTab(contents_, QStringLiteral("Contenido"));
  tabs_->addTab(indexPage, QStringLiteral("Índice"));

  splitter_ = new QSplitter(Qt::Horizontal);
  splitter_->addWidget(tabs_);
  splitter_->addWidget(browser_);
  splitter_->setChildrenCollapsible(false);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({250, 710});  // a page 640 pixels wide fits without scrolling
  setCentralWidget(splitter_);
  resize(960, 640);
}

// The archive member is freed before the child widgets, so the browser must stop reading it first.
HelpWindow::~HelpWindow() { browser_->SetArchive(nullptr, path_); }

bool HelpWindow::EnsureOpen() {
  // The archive is opened only once; later calls return true at once.
  if (archive_) return true;
  ChmArchive::OpenError error = ChmArchive::OpenError::None;
  std::unique_ptr<ChmArchive> archive = ChmArchive::Open(QFile::encodeName(path_).toStdString(), error);
  std::optional<std::string> system;
  if (archive) system = archive->Read("/#SYSTEM");
  // An archive that opens but has no readable "/#SYSTEM" keeps error None, so it gets the
  // damaged-file message.
  if (!archive || !system) {
    if (error == ChmArchive::OpenError::Missing) {
      ShowMessage(QStringLiteral("No se encuentra el archivo de ayuda %1.").arg(path_));
    } else if (error == ChmArchive::OpenError::Unreadable) {
      ShowMessage(QStringLiteral("No se puede leer el archivo de ayuda %1.").arg(path_));
    } else {
      ShowMessage(QStringLiteral("El archivo de ayuda %1 está dañado o no es un archivo de ayuda compilada.").arg(path_));
    }
    // A failed open is not kept, so the next call tries again.
    return false;
  }
  archive_ = std::move(archive);
  // A missing object becomes empty bytes, which is what the parsers receive.
  const auto bytes = [](const std::optional<std::string>& object) {
    return object ? Bytes(reinterpret_cast<const std::uint8_t*>(object->data()), object->size()) : Bytes();
  };
  system_ = ParseSystem(bytes(system));
  const auto ivb = archive_->Read("/#IVB");
  const auto strings = archive_->Read("/#STRINGS");
  contextMap_ = ParseContextMap(bytes(ivb), bytes(strings));

  // The contents are kept here because the start topic may be taken from them below.
  const std::vector<SitemapEntry> contents = ReadSitemap(system_.contentsFile, ".hhc");
  BuildContents(contents);
  BuildIndex(ReadSitemap(system_.indexFile, ".hhk"));

  const ArchivePaths& paths = archive_->Paths();
  std::optional<std::string> start;
  // Start topic, in order: the default topic of "/#SYSTEM", the first contents entry with a topic
  // that resolves, the first ".htm", then the first ".html". If none is found it stays empty and
  // ShowDefaultTopic shows a message.
  if (!system_.defaultTopic.empty()) start = paths.Resolve(LocalTopic(system_.defaultTopic));
  for (std::size_t i = 0; !start && i < contents.size(); ++i) {
    if (!contents[i].topics.empty()) start = paths.Resolve(LocalTopic(contents[i].topics.front().local));
  }
  if (!start) start = paths.FirstWithExtension(".htm");
  if (!start) start = paths.FirstWithExtension(".html");
  defaultTopic_ = start.value_or(std::string());

  // The browser gets the archive only after every table is built.
  browser_->SetArchive(archive_.get(), path_);
  UpdateTitle();
  return true;
}

// The file "/#SYSTEM" names is used first, else the first path with the extension. A missing or
// unreadable file gives an empty list.
std::vector<SitemapEntry> HelpWindow::ReadSitemap(const std::string& named, const char* extension) const {
  const ArchivePaths& paths = archive_->Paths();
  std::optional<std::string> path;
  if (!named.empty()) path = paths.Resolve(named);
  if (!path) path = paths.FirstWithExtension(extension);
  if (!path) return {};
  const auto text = archive_->Read(*path);
  return text ? ParseSitemap(*text) : std::vector<SitemapEntry>();
}

void HelpWindow::BuildContents(const std::vector<SitemapEntry>& entries) {
  contents_->clear();
  itemsByPage_.clear();
  const QIcon folder = style()->standardIcon(QStyle::SP_DirClosedIcon);
  const QIcon page = style()->standardIcon(QStyle::SP_FileIcon);
  std::vector<QTreeWidgetItem*> parents;  // parents[d] holds the last item of depth d
  for (const SitemapEntry& entry : entries) {
    // Depths are clamped to one level below the last item, so a jump from 0 to 3 makes a child.
    // Example: depths 0,1,1,0 make A, then B and C under A, then D at the top level.
    const std::size_t depth = std::min<std::size_t>(static_cast<std::size_t>(entry.depth), parents.size());
    parents.resize(depth);
    auto* item = depth == 0 ? new QTreeWidgetItem(contents_) : new QTreeWidgetItem(parents.back());
    parents.push_back(item);
    QString name = FromUtf8(entry.name);
    if (name.isEmpty() && !entry.topics.empty()) name = FromUtf8(entry.topics.front().title);
    item->setText(0, name);
    item->setToolTip(0, name);
    item->setIcon(0, page);
    if (!entry.topics.empty()) {
      const std::string& local = entry.topics.front().local;
      item->setData(0, kLocalRole, QByteArray::fromStdString(local));
      if (archive_) {
        // Only Locals that resolve get a key, so PageChanged finds the item by the archive path
        // actually shown.
        if (const auto resolved = archive_->Paths().Resolve(LocalTopic(local))) {
          const QString key = PageKey(*resolved);
          // The first item for a page wins, so a page listed twice selects its first place.
          if (!itemsByPage_.contains(key)) itemsByPage_.insert(key, item);
        }
      }
    }
    // A parent gets the folder icon once it has a child.
    if (depth > 0) parents[depth - 1]->setIcon(0, folder);
  }
  for (int i = 0; i < contents_->topLevelItemCount(); ++i) contents_->topLevelItem(i)->setExpanded(true);
}

void HelpWindow::BuildIndex(const std::vector<SitemapEntry>& entries) {
  index_ = entries;
  indexList_->clear();
  for (std::size_t i = 0; i < index_.size(); ++i) {
    // Four spaces per level up to 8 levels: depth 2 gives 8 spaces, depth 12 gives 32.
    const QString indent(std::min(index_[i].depth, 8) * 4, QLatin1Char(' '));
    auto* item = new QListWidgetItem(indent + FromUtf8(index_[i].name), indexList_);
    // The row keeps its position in index_, which OpenIndexEntry and LookUpKeyword check against
    // its size.
    item->setData(kEntryRole, static_cast<qulonglong>(i));
  }
}

void HelpWindow::ShowContentsTab() { tabs_->setCurrentIndex(0); }

void HelpWindow::ShowIndexTab() { tabs_->setCurrentIndex(1); }

void HelpWindow::ShowDefaultTopic() {
  if (!archive_) return;
  // An archive with no page at all shows a message instead of an empty pane.
  if (defaultTopic_.empty()) {
    ShowMessage(QStringLiteral("El archivo de ayuda %1 no tiene ninguna página que mostrar.").arg(path_));
    return;
  }
  ShowArchivePath(defaultTopic_, {});
}

void HelpWindow::ShowTopic(const std::string& topic) {
  if (!archive_) return;
  const std::size_t hash = topic.find('#');
  // The part after the first "#" becomes the URL fragment; Resolve still receives the whole topic.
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
  // Linear search; the first entry with the number wins.
  for (const ContextTopic& entry : contextMap_) {
    if (entry.context == context) {
      ShowTopic(entry.topic);
      return;
    }
  }
  ShowMessage(
      QStringLiteral("El contexto de ayuda %1 no está asignado a ningún tema en %2.").arg(context).arg(path_));
}

void HelpWindow::ShowArchivePath(const std::string& archivePath, const QString& fragment) {
  showsSomething_ = true;
  browser_->setSource(HelpBrowser::UrlFor(archivePath, fragment));
}

void HelpWindow::ShowMessage(const QString& text) {
  showsSomething_ = true;
  browser_->ShowMessage(text);
}

void HelpWindow::OpenLocal(const std::string& local) {
  if (!archive_) return;
  ShowTopic(LocalTopic(local));
}

void HelpWindow::OpenIndexEntry(QListWidgetItem* item) {
  if (item == nullptr) return;
  // A row whose stored position is out of range, or whose entry has no topics, opens nothing.
  const auto position = static_cast<std::size_t>(item->data(kEntryRole).toULongLong());
  if (position >= index_.size()) return;
  const SitemapEntry& entry = index_[position];
  if (entry.topics.empty()) return;
  if (entry.topics.size() == 1) {
    OpenLocal(entry.topics.front().local);
    return;
  }
  // Several topics under one keyword: the user picks one from a menu under the entry.
  auto* menu = new QMenu(this);
  // Each menu is freed when it closes, so repeated lookups do not pile up menus under the window.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addSection(QStringLiteral("Temas encontrados"));
  for (const SitemapTopic& topic : entry.topics) {
    const QString title = FromUtf8(topic.title.empty() ? topic.local : topic.title);
    // The Local is copied into the action's slot so it stays valid if index_ is rebuilt.
    const std::string local = topic.local;
    menu->addAction(title, this, Guarded([this, local] { OpenLocal(local); }));
  }
  const QRect rect = indexList_->visualItemRect(item);
  // The menu appears just under the entry's row.
  menu->popup(indexList_->viewport()->mapToGlobal(rect.bottomLeft()));
}

void HelpWindow::SelectIndexMatch(const QString& typed) {
  const QString wanted = typed.trimmed();
  if (wanted.isEmpty() || indexList_->count() == 0) return;
  QListWidgetItem* best = nullptr;
  // Rows are compared with their indentation trimmed, so sub-entries match by their words.
  for (int row = 0; row < indexList_->count() && best == nullptr; ++row) {
    QListWidgetItem* item = indexList_->item(row);
    if (item->text().trimmed().startsWith(wanted, Qt::CaseInsensitive)) best = item;
  }
  // No entry starts so: the first one that sorts after what was typed, as a paper index.
  for (int row = 0; row < indexList_->count() && best == nullptr; ++row) {
    QListWidgetItem* item = indexList_->item(row);
    // Example: with "Alumnos", "Cursos" and "Notas", typing "co" matches no prefix, and "cursos"
    // is the first to sort at or after "co".
    if (QString::localeAwareCompare(item->text().trimmed().toCaseFolded(), wanted.toCaseFolded()) >= 0) best = item;
  }
  // Typing past every entry, such as "z", selects the last row.
  if (best == nullptr) best = indexList_->item(indexList_->count() - 1);
  indexList_->setCurrentItem(best);
  indexList_->scrollToItem(best, QAbstractItemView::PositionAtTop);
}

bool HelpWindow::LookUpKeyword(const QString& keyword) {
  ShowIndexTab();
  keyword_->setText(keyword);
  SelectIndexMatch(keyword);
  // The nearest entry is selected even when no exact match is opened.
  const QString wanted = keyword.trimmed();
  if (wanted.isEmpty()) return false;
  for (int row = 0; row < indexList_->count(); ++row) {
    QListWidgetItem* item = indexList_->item(row);
    // Only an exact match, ignoring case, that has topics opens a page; it opens that entry's
    // first topic.
    if (item->text().trimmed().compare(wanted, Qt::CaseInsensitive) != 0) continue;
    const auto position = static_cast<std::size_t>(item->data(kEntryRole).toULongLong());
    if (position >= index_.size() || index_[position].topics.empty()) continue;
    indexList_->setCurrentItem(item);
    OpenLocal(index_[position].topics.front().local);
    return true;
  }
  return false;
}

void HelpWindow::Present() {
  // A minimized window is restored first; otherwise raising and activating would leave it
  // minimized.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void HelpWindow::PageChanged(const QUrl& url) {
  UpdateTitle();
  const std::string path = HelpBrowser::ArchivePathOf(url);
  // Message pages and other non-archive URLs give an empty path, so the contents selection is
  // cleared.
  QTreeWidgetItem* item = path.empty() ? nullptr : itemsByPage_.value(PageKey(path));
  // Blocks the contents slot from opening the page again while the selection follows the page.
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
  // Example: page "Alumnos" in a file titled "Ayuda" gives "Alumnos - Ayuda"; an untitled file
  // uses its file name.
  QString file = FromUtf8(system_.title).trimmed();
  if (file.isEmpty()) file = QFileInfo(path_).fileName();
  const QString page = browser_->documentTitle().simplified();
  setWindowTitle(page.isEmpty() ? file : page + QStringLiteral(" - ") + file);
}

}  // namespace hhctrl
