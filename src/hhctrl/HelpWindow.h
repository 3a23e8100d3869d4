// SPDX-License-Identifier: GPL-3.0-or-later
// One compiled help file's window: contents, index and full-text search on the left (a pane
// that hides), the page on the right with a find bar under it, and above them hide, back,
// forward, home, print and zoom. Each file's window keeps its size, place and pane width for the
// user between runs, and the pages their zoom. HtmlHelpA keeps one per file and reuses it.
#pragma once

#include "hhctrl/ChmObjects.h"
#include "hhctrl/Sitemap.h"
#include "hhctrl/TextSearch.h"

#include <QHash>
#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QSplitter;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace educa::hhctrl {

class ChmArchive;
class HelpBrowser;

class HelpWindow : public QMainWindow {
  Q_OBJECT

 public:
  // `path` opens the file; the messages name it as the caller gave it.
  explicit HelpWindow(QString path);
  ~HelpWindow() override;

  // Opens the file unless it is open already; when it cannot, shows why in the page pane
  // (which then counts as showing something) and returns false.
  bool EnsureOpen();

  // Whether the pane shows a page or a message.
  bool ShowsSomething() const { return showsSomething_; }

  void ShowContentsTab();
  void ShowIndexTab();
  void ShowDefaultTopic();
  // A topic as the caller names it ("/mensajes.htm", "mensajes.htm#salida").
  void ShowTopic(const std::string& topic);
  void ShowContext(std::uint32_t context);
  // Types the keyword into the index, selects the best match and, when one entry has exactly
  // that name, shows its topic. Returns whether it showed one.
  bool LookUpKeyword(const QString& keyword);

  // Shows, raises and activates the window.
  void Present();

  HelpBrowser* Browser() const { return browser_; }

  // Searches every page for the words and lists the pages found, best first; returns how many.
  int Search(const QString& words);

  // Shows the pages at `percent` of their size (50 to 300), the one shown at once.
  void SetZoom(int percent);

 signals:
  // A link or a contents entry leads to `page` ("/pagina.htm", "" for the start) of the help
  // file at `path`, another one beside this.
  void OtherFileWanted(const QString& path, const QString& page);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The window's parts, made once by the constructor in this order.
  void CreatePage();
  QToolBar* CreateNavigationActions();
  void CreatePageActions(QToolBar* toolbar);
  QTreeWidget* CreateContentsTree();
  QWidget* CreateIndexPage();
  QWidget* CreateSearchPage();
  void CreateTabs();
  void CreateFindBar();

  void BuildContents(const std::vector<SitemapEntry>& entries);
  void BuildIndex(const std::vector<SitemapEntry>& entries);
  std::vector<SitemapEntry> ReadSitemap(const std::string& named, const char* extension) const;
  void ShowArchivePath(const std::string& archivePath, const QString& fragment);
  void ShowMessage(const QString& text);
  void OpenLocal(const std::string& local);
  // Asks for the page of the help file named, beside this one. With no such file, shows the
  // page from this file when it has it (a file renamed links to itself by its old name), or
  // says that the file is missing.
  void OpenOtherFile(const QString& file, const QString& page);
  void OpenIndexEntry(QListWidgetItem* item);
  void OfferTopics(const std::vector<SitemapTopic>& topics, QListWidgetItem* under);
  void OpenSearchResult(QListWidgetItem* item);
  void HighlightSearchWords();
  void ApplyZoom();
  void ShowFindBar();
  void FindInPage(bool backward);
  void Print();
  void SetPaneVisible(bool visible);
  // Gives the keyboard to the pane's tab shown (its tree, or its field to type in), or to the
  // page when the pane is hidden.
  void FocusPane();
  // Keeps the window from opening where another help window stands.
  void PlaceBesideOtherHelp();
  // Sets the zoom the next page is shown at.
  void SetZoomLevel(int percent);
  void SaveSettings() const;
  void RestoreSettings();
  void SelectIndexMatch(const QString& typed);
  void PageChanged(const QUrl& url);
  void UpdateTitle();

  QString path_;
  std::unique_ptr<ChmArchive> archive_;
  SystemInfo system_;
  std::vector<ContextTopic> contextMap_;
  std::vector<SitemapEntry> index_;
  std::string defaultTopic_;  // archive path, "" when none
  bool showsSomething_ = false;
  bool syncing_ = false;
  std::unique_ptr<TextSearch> search_;  // built at the first search
  QStringList searchWords_;             // folded; highlighted in the pages the search opens
  int zoomPercent_ = 100;
  bool pageZoomed_ = false;  // the zoom is applied to the page shown
  bool placed_ = false;      // the window has a place kept from a run before

  QAction* back_ = nullptr;
  QAction* forward_ = nullptr;
  QAction* home_ = nullptr;
  QAction* pane_ = nullptr;
  QAction* print_ = nullptr;
  QAction* zoomIn_ = nullptr;
  QAction* zoomOut_ = nullptr;
  QAction* find_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QTreeWidget* contents_ = nullptr;
  QLineEdit* keyword_ = nullptr;
  QListWidget* indexList_ = nullptr;
  QLineEdit* searchText_ = nullptr;
  QListWidget* searchResults_ = nullptr;
  QLabel* searchStatus_ = nullptr;
  HelpBrowser* browser_ = nullptr;
  QWidget* findBar_ = nullptr;
  QLineEdit* findText_ = nullptr;
  QLabel* findStatus_ = nullptr;
  QHash<QString, QTreeWidgetItem*> itemsByPage_;  // lowered archive path -> first item
};

}  // namespace educa::hhctrl
