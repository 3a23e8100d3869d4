// SPDX-License-Identifier: GPL-3.0-or-later
// The page pane: a QTextBrowser that takes pages, style sheets and images from inside the
// compiled help file. Archive paths travel as URLs of the scheme "its" ("its:/inicio.htm"), so
// that relative links and images resolve against the page as they would on disk.
#pragma once

#include <QSet>
#include <QTextBrowser>

#include <optional>
#include <string>

namespace educa::hhctrl {

class ChmArchive;

class HelpBrowser : public QTextBrowser {
  Q_OBJECT

 public:
  static constexpr char kScheme[] = "its";
  static constexpr char kMessageScheme[] = "message";

  explicit HelpBrowser(QWidget* parent = nullptr);

  // The archive pages come from (not owned; null for none), the file name the messages use, and
  // the file's code page (from its language), which pages that declare no character set are in.
  void SetArchive(const ChmArchive* archive, const QString& displayPath, unsigned codePage = 1252);

  static QUrl UrlFor(const std::string& archivePath, const QString& fragment = {});
  // The archive path a URL of the scheme names ("" for other URLs).
  static std::string ArchivePathOf(const QUrl& url);

  // Shows a message as a page of its own, which the history keeps like any other.
  void ShowMessage(const QString& text);

  // A page with the message, as the pane shows it.
  static QString MessagePage(const QString& text);

  QVariant loadResource(int type, const QUrl& name) override;

  // Hands a web address (http:, https:, mailto:, ftp:) to the desktop's browser; false for
  // anything else, which the display shows itself.
  static bool OpenWebAddress(const QString& address);

  // A page of another help file: "ms-its:otro.chm::/pagina.htm", "mk:@MSITStore:otro.chm::/
  // pagina.htm" and "otro.chm::/pagina.htm", where the file is not `ownFile`. The file comes as
  // a name alone ("otro.chm"), the page as written after "::", with a leading "/".
  struct FileLink {
    QString file;
    QString page;
  };
  static std::optional<FileLink> OtherFileLink(const QString& address, const QString& ownFile);

 signals:
  // A link to a page of another help file was followed.
  void OtherFileLinked(const QString& file, const QString& page);

 private:
  void FollowLink(const QUrl& link);
  // The URL of the scheme for a link: relative ones against the page shown, "ms-its:" and
  // "mk:@MSITStore:" addresses by their page; empty for what lies outside the archive.
  QUrl InArchive(const QUrl& link) const;
  // The page as the pane shows it; a frameset's frames `depth` levels down.
  QString LoadPage(const QUrl& url, int depth) const;
  // What a resource that is not in the archive comes back as.
  static QVariant Nothing(int type);

  const ChmArchive* archive_ = nullptr;
  unsigned codePage_ = 1252;
  // The class names and ids of the page last loaded, which its style sheets are cut to.
  mutable QSet<QString> pageNames_;
  // The page last loaded, which what it names is taken relative to until the pane shows it.
  QUrl loadingPage_;
  QString displayPath_;
  QStringList messages_;  // "message:/N" shows messages_[N]
};

}  // namespace educa::hhctrl
