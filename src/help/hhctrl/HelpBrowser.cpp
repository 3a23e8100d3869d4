// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/hhctrl/HelpBrowser.h"

#include "help/hhctrl/ChmArchive.h"
#include "help/hhctrl/Text.h"

#include <QDesktopServices>
#include <QImage>
#include <QStringDecoder>
#include <QTextDocument>

namespace hhctrl {

namespace {

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Tries in turn the HTML-aware conversion to UTF-8, the charset the page declares if Qt knows it
// and decodes it without error, and finally the generic byte conversion.
QString DecodePage(const std::string& bytes) {
  if (const auto utf8 = HtmlToUtf8(bytes)) return FromUtf8(*utf8);
  QStringDecoder decoder(DeclaredCharset(bytes).c_str());
  if (decoder.isValid()) {
    QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!decoder.hasError()) return text;
  }
  return FromUtf8(BytesToUtf8(bytes));
}

}  // namespace

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
  // Links are followed here: inside the archive in this pane, the rest by the desktop.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  document()->setDocumentMargin(10);
  // Slots run from the event loop, which no exception may cross, so any failure while following a
  // link is dropped.
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
    try {
      FollowLink(link);
    } catch (...) {
    }
  });
}

// The archive is not owned; its owner must set null before it is freed.
void HelpBrowser::SetArchive(const ChmArchive* archive, const QString& displayPath) {
  archive_ = archive;
  displayPath_ = displayPath;
}

// Example: UrlFor("/a b.htm", "x") gives "its:/a%20b.htm#x". In DecodedMode a "%" in the path is
// taken as itself, not as an escape.
QUrl HelpBrowser::UrlFor(const std::string& archivePath, const QString& fragment) {
  QUrl url;
  url.setScheme(QString::fromLatin1(kScheme));
  url.setPath(FromUtf8(archivePath), QUrl::DecodedMode);
  if (!fragment.isEmpty()) url.setFragment(fragment, QUrl::DecodedMode);
  return url;
}

std::string HelpBrowser::ArchivePathOf(const QUrl& url) {
  if (url.scheme() != QLatin1String(kScheme)) return {};
  return url.path(QUrl::FullyDecoded).toStdString();
}

QString HelpBrowser::MessagePage(const QString& text) {
  // The message is HTML-escaped, so its text cannot add markup to the page.
  return QStringLiteral(
             "<html><head><title></title></head><body>"
             "<table cellpadding=\"12\"><tr><td><p style=\"font-size: 11pt; color: #7a1f1f;\">%1</p></td></tr>"
             "</table></body></html>")
      .arg(text.toHtmlEscaped());
}

void HelpBrowser::ShowMessage(const QString& text) {
  // The same message again (the same request repeated) is not a page more in the history.
  if (source().scheme() == QLatin1String(kMessageScheme) && !messages_.isEmpty() && messages_.last() == text &&
      source().path() == QStringLiteral("/%1").arg(messages_.size() - 1)) {
    return;
  }
  // Messages are never removed, so each "message:/N" in the history keeps showing its text.
  // Example: the second message gets "message:/1".
  messages_.append(text);
  QUrl url;
  url.setScheme(QString::fromLatin1(kMessageScheme));
  url.setPath(QStringLiteral("/%1").arg(messages_.size() - 1));
  setSource(url);
}

void HelpBrowser::FollowLink(const QUrl& link) {
  // A relative link resolves against the page shown: "b.htm" from "its:/dir/a.htm" becomes
  // "its:/dir/b.htm".
  const QUrl target = link.isRelative() ? source().resolved(link) : link;
  const QString scheme = target.scheme().toLower();
  if (scheme == QLatin1String(kScheme)) {
    setSource(target);
  } else if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
             scheme == QLatin1String("mailto") || scheme == QLatin1String("ftp")) {
    QDesktopServices::openUrl(target);
  }
  // Other schemes (file:, javascript:, ms-its: into other files) are not followed.
}

QVariant HelpBrowser::LoadPage(const QUrl& url) const {
  const std::string path = ArchivePathOf(url);
  // With no archive the page is empty and no message is made.
  if (archive_ == nullptr) return {};
  const auto resolved = archive_->Paths().Resolve(path);
  if (!resolved) {
    return MessagePage(QStringLiteral("No se encuentra la página %1 en %2.").arg(FromUtf8(path), displayPath_));
  }
  const auto bytes = archive_->Read(*resolved);
  if (!bytes) {
    return MessagePage(QStringLiteral("No se puede leer la página %1: el archivo de ayuda %2 está dañado.")
                           .arg(FromUtf8(*resolved), displayPath_));
  }
  return DecodePage(*bytes);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
  try {
    // Images and style sheets named relative to the page are resolved against it like links.
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (url.scheme() == QLatin1String(kMessageScheme)) {
      if (type != QTextDocument::HtmlResource) return {};
      bool number = false;
      // N is read after the leading "/"; anything that is not a valid position shows nothing.
      const int n = url.path().mid(1).toInt(&number);
      return number && n >= 0 && n < messages_.size() ? MessagePage(messages_[n]) : QVariant();
    }
    if (url.scheme() != QLatin1String(kScheme)) return {};  // nothing from the disk or the network
    // Pages get messages for missing or unreadable paths. Other resources only give empty on
    // failure, so a broken image shows no error page.
    if (type == QTextDocument::HtmlResource) return LoadPage(url);
    if (archive_ == nullptr) return {};
    const auto resolved = archive_->Paths().Resolve(ArchivePathOf(url));
    if (!resolved) return {};
    const auto bytes = archive_->Read(*resolved);
    if (!bytes) return {};
    const QByteArray content(bytes->data(), static_cast<qsizetype>(bytes->size()));
    if (type == QTextDocument::ImageResource) {
      QImage image = QImage::fromData(content);
      return image.isNull() ? QVariant() : QVariant(image);
    }
    // Style sheets are handed over as text, and anything other than page, image or style sheet as
    // raw bytes.
    if (type == QTextDocument::StyleSheetResource) return FromUtf8(BytesToUtf8(*bytes));
    return content;
  } catch (...) {
    return {};
  }
}

}  // namespace hhctrl
