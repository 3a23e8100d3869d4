// SPDX-License-Identifier: GPL-3.0-or-later
// One compiled help file's window: contents and index on the left, the page on the right, and
// back, forward and home above. HtmlHelpA keeps one per file and reuses it.
#pragma once

#include "help/hhctrl/ChmObjects.h"
#include "help/hhctrl/Sitemap.h"

#include <QHash>
#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace hhctrl {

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

 private:
  void BuildContents(const std::vector<SitemapEntry>& entries);
  void BuildIndex(const std::vector<SitemapEntry>& entries);
  std::vector<SitemapEntry> ReadSitemap(const std::string& named, const char* extension) const;
  void ShowArchivePath(const std::string& archivePath, const QString& fragment);
  void ShowMessage(const QString& text);
  void OpenLocal(const std::string& local);
  void OpenIndexEntry(QListWidgetItem* item);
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

  QAction* back_ = nullptr;
  QAction* forward_ = nullptr;
  QAction* home_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QTreeWidget* contents_ = nullptr;
  QLineEdit* keyword_ = nullptr;
  QListWidget* indexList_ = nullptr;
  HelpBrowser* browser_ = nullptr;
  QHash<QString, QTreeWidgetItem*> itemsByPage_;  // lowered archive path -> first item
};

}  // namespace hhctrl
