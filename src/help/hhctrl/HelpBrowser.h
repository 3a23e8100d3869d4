// SPDX-License-Identifier: GPL-3.0-or-later
// The page pane: a QTextBrowser that takes pages, style sheets and images from inside the
// compiled help file. Archive paths travel as URLs of the scheme "its" ("its:/inicio.htm"), so
// that relative links and images resolve against the page as they would on disk.
#pragma once

#include <QTextBrowser>

#include <string>

namespace hhctrl {

class ChmArchive;

class HelpBrowser : public QTextBrowser {
  Q_OBJECT

 public:
  static constexpr char kScheme[] = "its";
  static constexpr char kMessageScheme[] = "message";

  explicit HelpBrowser(QWidget* parent = nullptr);

  // The archive pages come from (not owned; null for none) and the file name the messages use.
  void SetArchive(const ChmArchive* archive, const QString& displayPath);

  static QUrl UrlFor(const std::string& archivePath, const QString& fragment = {});
  // The archive path a URL of the scheme names ("" for other URLs).
  static std::string ArchivePathOf(const QUrl& url);

  // Shows a message as a page of its own, which the history keeps like any other.
  void ShowMessage(const QString& text);

  // A page with the message, as the pane shows it.
  static QString MessagePage(const QString& text);

  QVariant loadResource(int type, const QUrl& name) override;

 private:
  void FollowLink(const QUrl& link);
  QVariant LoadPage(const QUrl& url) const;

  const ChmArchive* archive_ = nullptr;
  QString displayPath_;
  QStringList messages_;  // "message:/N" shows messages_[N]
};

}  // namespace hhctrl
