// SPDX-License-Identifier: GPL-3.0-or-later
#include "hhctrl/HelpBrowser.h"

#include "hhctrl/ChmArchive.h"
#include "hhctrl/PageLimits.h"
#include "hhctrl/Text.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <optional>
#include <string_view>

namespace educa::hhctrl {

namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A byte-order mark says how the page is written, whatever its charset tag says.
std::optional<QString> AfterByteOrderMark(const std::string& bytes) {
  const auto starts = [&](std::string_view mark) { return std::string_view(bytes).substr(0, mark.size()) == mark; };
  const char* encoding = nullptr;
  std::size_t skip = 0;
  if (starts("\xEF\xBB\xBF")) {
    encoding = "UTF-8";
    skip = 3;
  } else if (starts("\xFF\xFE")) {
    encoding = "UTF-16LE";
    skip = 2;
  } else if (starts("\xFE\xFF")) {
    encoding = "UTF-16BE";
    skip = 2;
  }
  if (encoding == nullptr) return std::nullopt;
  QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
  return decoder.decode(QByteArrayView(bytes.data() + skip, static_cast<qsizetype>(bytes.size() - skip)));
}

QString DecodePage(const std::string& bytes, unsigned codePage) {
  if (auto text = AfterByteOrderMark(bytes)) return *std::move(text);
  // A file in another language than Western European: its pages without a character set are
  // in its own code page.
  if (codePage != 1252) return FromUtf8(PageToUtf8(bytes, codePage));
  if (const auto utf8 = HtmlToUtf8(bytes)) return FromUtf8(*utf8);
  QStringDecoder decoder(DeclaredCharset(bytes).c_str());
  if (decoder.isValid()) {
    QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!decoder.hasError()) return text;
  }
  return FromUtf8(BytesToUtf8(bytes));
}

// Whether a decoded page is binary bytes rather than text: more than one character in a
// hundred a control character no text has (NULs at the end, which some compilers pad pages
// with, aside).
bool LooksBinary(QStringView text) {
  while (text.endsWith(QChar(0))) text.chop(1);
  qsizetype controls = 0;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f') || u == 0x7F) ++controls;
  }
  return controls * 100 > text.size();
}

// An address into a compiled help file: "ms-its:FILE::/page", "mk:@MSITStore:FILE::/page",
// and "FILE.chm::/page" as pages write links into another file beside theirs; "its:/page" names
// no file.
struct StoreAddress {
  QString file;  // as written, percent escapes decoded; "" for none
  QString page;  // what follows "::", with a leading "/"
};

std::optional<StoreAddress> ParseStoreAddress(const QString& address) {
  const qsizetype separator = address.indexOf(QLatin1String("::"));
  if (separator < 0) return std::nullopt;
  qsizetype prefix = 0;
  bool schemed = false;
  for (const QLatin1StringView scheme :
       {QLatin1StringView("ms-its:"), QLatin1StringView("mk:@msitstore:"), QLatin1StringView("its:")}) {
    if (address.startsWith(scheme, Qt::CaseInsensitive)) {
      prefix = scheme.size();
      schemed = true;
    }
  }
  if (separator < prefix) return std::nullopt;
  const QString file = QUrl::fromPercentEncoding(address.mid(prefix, separator - prefix).toUtf8()).trimmed();
  if (!schemed && (!file.endsWith(QLatin1String(".chm"), Qt::CaseInsensitive) || file.contains(QLatin1Char(':')))) {
    return std::nullopt;
  }
  QString page = address.mid(separator + 2);
  if (!page.startsWith(QLatin1Char('/'))) page.prepend(QLatin1Char('/'));
  return StoreAddress{file, page};
}

// The page of such an address, which the display looks for in its own file.
std::optional<QString> StorePage(const QString& address) {
  auto parsed = ParseStoreAddress(address);
  if (!parsed) return std::nullopt;
  return std::move(parsed->page);
}

bool IsWebAddress(const QString& scheme) {
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto") ||
         scheme == QLatin1String("ftp");
}

// Each frame of a frameset page, as the address its src gives, in order.
QStringList FrameSources(const QString& page) {
  static const QRegularExpression frameset(QStringLiteral("<frameset[\\s>]"),
                                           QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression frame(
      QStringLiteral("<i?frame\\s[^>]*\\bsrc\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
      QRegularExpression::CaseInsensitiveOption);
  QStringList sources;
  if (!page.contains(frameset)) return sources;
  for (auto match = frame.globalMatch(page); match.hasNext() && sources.size() < 16;) {
    const QRegularExpressionMatch m = match.next();
    sources.append(QTextDocumentFragment::fromHtml(m.captured(1) + m.captured(2) + m.captured(3)).toPlainText());
  }
  return sources;
}

// What lies between a page's <body> and </body> (the whole page when it has no body).
QString BodyOf(const QString& page) {
  const qsizetype open = page.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
  const qsizetype start = open < 0 ? -1 : page.indexOf(QLatin1Char('>'), open);
  if (start < 0) return page;
  const qsizetype end = page.lastIndexOf(QLatin1String("</body"), -1, Qt::CaseInsensitive);
  return page.mid(start + 1, end > start ? end - start - 1 : -1);
}

// The class names and ids a page gives its elements, in lower case.
QSet<QString> PageNames(const QString& page) {
  static const QRegularExpression attribute(
      QStringLiteral("\\b(?:class|id)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression space(QStringLiteral("\\s+"));
  QSet<QString> names;
  for (auto match = attribute.globalMatch(page); match.hasNext();) {
    const QRegularExpressionMatch m = match.next();
    const QString value = m.captured(1) + m.captured(2) + m.captured(3);
    for (const QString& name : value.split(space, Qt::SkipEmptyParts)) names.insert(name.toLower());
  }
  return names;
}

// Whether a selector can match an element of the page: every class and id it asks for is one
// the page gives.
bool SelectorMayMatch(QString selector, const QSet<QString>& names) {
  static const QRegularExpression attributes(QStringLiteral("\\[[^\\]]*\\]"));
  static const QRegularExpression classOrId(QStringLiteral("[.#]((?:[A-Za-z0-9_\\-]|[^\\x00-\\x7F]|\\\\.)+)"));
  selector.remove(attributes);
  for (auto match = classOrId.globalMatch(selector); match.hasNext();) {
    const QString name = match.next().captured(1);
    if (!name.contains(QLatin1Char('\\')) && !names.contains(name.toLower())) return false;  // escapes: kept
  }
  return true;
}

// A style sheet with the rules that cannot apply to the page left out. The text view checks
// each element of a page against every rule that does not name an element, so a long page with
// a long style sheet of class rules (as help authors write them) took seconds to show.
// At-rules (@media and the like) and comments stay as they are.
QString RulesForPage(const QString& css, const QSet<QString>& names) {
  QString kept;
  kept.reserve(css.size());
  qsizetype at = 0;
  const qsizetype size = css.size();
  // The end of the block that opens at `open` ('{'), past its '}'; comments and strings skipped.
  const auto blockEnd = [&](qsizetype open) {
    int depth = 0;
    for (qsizetype i = open; i < size; ++i) {
      const QChar c = css[i];
      if (c == QLatin1Char('/') && i + 1 < size && css[i + 1] == QLatin1Char('*')) {
        const qsizetype close = css.indexOf(QLatin1String("*/"), i + 2);
        if (close < 0) return size;
        i = close + 1;
      } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
        const qsizetype close = css.indexOf(c, i + 1);
        if (close < 0) return size;
        i = close;
      } else if (c == QLatin1Char('{')) {
        ++depth;
      } else if (c == QLatin1Char('}') && --depth == 0) {
        return i + 1;
      }
    }
    return size;
  };
  while (at < size) {
    const qsizetype comment = css.indexOf(QLatin1String("/*"), at);
    const qsizetype open = css.indexOf(QLatin1Char('{'), at);
    if (comment >= 0 && (open < 0 || comment < open)) {
      const qsizetype close = css.indexOf(QLatin1String("*/"), comment + 2);
      const qsizetype end = close < 0 ? size : close + 2;
      kept += QStringView(css).mid(at, end - at);
      at = end;
      continue;
    }
    if (open < 0) {
      kept += QStringView(css).mid(at);
      break;
    }
    const qsizetype end = blockEnd(open);
    const QString prelude = css.mid(at, open - at);
    if (prelude.trimmed().startsWith(QLatin1Char('@'))) {
      kept += QStringView(css).mid(at, end - at);
    } else {
      QStringList selectors;
      for (const QString& selector : prelude.split(QLatin1Char(','))) {
        if (SelectorMayMatch(selector, names)) selectors.append(selector.trimmed());
      }
      if (!selectors.isEmpty()) {
        kept += selectors.join(QStringLiteral(", "));
        kept += QStringView(css).mid(open, end - open);
        kept += QLatin1Char('\n');
      }
    }
    at = end;
  }
  return kept;
}

// The page with each of its own <style> sheets cut to the rules that can apply to it.
QString WithPageRules(const QString& page, const QSet<QString>& names) {
  static const QRegularExpression style(
      QStringLiteral("(<style\\b[^>]*>)(.*?)(</style\\s*>)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  if (!page.contains(QLatin1String("<style"), Qt::CaseInsensitive)) return page;
  QString result;
  qsizetype at = 0;
  for (auto match = style.globalMatch(page); match.hasNext();) {
    const QRegularExpressionMatch m = match.next();
    result += QStringView(page).mid(at, m.capturedStart(2) - at);
    result += RulesForPage(m.captured(2), names);
    at = m.capturedEnd(2);
  }
  result += QStringView(page).mid(at);
  return result;
}

// A style sheet's url() addresses made absolute against the sheet's own address: the text view
// would take them relative to the page, and a sheet in another folder than its pages (as
// "estilos/ayuda.css" naming "fondo.gif" beside it) would lose its images.
QString WithUrlsFrom(const QString& css, const QUrl& sheet) {
  static const QRegularExpression url(QStringLiteral("url\\(\\s*(['\"]?)([^'\")]*)\\1\\s*\\)"),
                                      QRegularExpression::CaseInsensitiveOption);
  QString result;
  qsizetype at = 0;
  for (auto match = url.globalMatch(css); match.hasNext();) {
    const QRegularExpressionMatch m = match.next();
    const QUrl address(m.captured(2).trimmed());
    if (!address.isRelative() || m.captured(2).trimmed().isEmpty()) continue;
    result += QStringView(css).mid(at, m.capturedStart() - at);
    result += QStringLiteral("url(\"%1\")").arg(sheet.resolved(address).toString());
    at = m.capturedEnd();
  }
  result += QStringView(css).mid(at);
  return result;
}

}  // namespace

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
  // Links are followed here: inside the archive in this pane, the rest by the desktop.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  // A scroll bar that comes and goes makes the view lay a long page out twice: once to find
  // it is too long, once more narrower.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  document()->setDocumentMargin(10);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
    try {
      FollowLink(link);
    } catch (...) {
      // No exception crosses the event loop: the link leads nowhere, the page stays.
    }
  });
}

void HelpBrowser::SetArchive(const ChmArchive* archive, const QString& displayPath, unsigned codePage) {
  archive_ = archive;
  displayPath_ = displayPath;
  codePage_ = codePage;
}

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
  messages_.append(text);
  QUrl url;
  url.setScheme(QString::fromLatin1(kMessageScheme));
  url.setPath(QStringLiteral("/%1").arg(messages_.size() - 1));
  setSource(url);
}

bool HelpBrowser::OpenWebAddress(const QString& address) {
  QString text = address.trimmed();
  // Browsers read "\" as "/" in web addresses, and help files write them so
  // ("http://www.sqlite.org\version3.html").
  static const QRegularExpression webScheme(QStringLiteral("^(?:https?|ftp):"),
                                            QRegularExpression::CaseInsensitiveOption);
  if (text.contains(webScheme)) text.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const QUrl url(text, QUrl::TolerantMode);
  if (!url.isValid() || !IsWebAddress(url.scheme().toLower())) return false;
  // The desktop's browser fetches it; the display never does.
  QDesktopServices::openUrl(url);
  return true;
}

QUrl HelpBrowser::InArchive(const QUrl& link) const {
  if (const auto page = StorePage(link.toString())) {
    const qsizetype hash = page->indexOf(QLatin1Char('#'));
    QUrl url;
    url.setScheme(QString::fromLatin1(kScheme));
    url.setPath(hash < 0 ? *page : page->left(hash));
    if (hash >= 0) url.setFragment(page->mid(hash + 1));
    return url;
  }
  // What a page names is taken relative to that page: the one being loaded while its style
  // sheets and images are asked for (the pane's source is still the page before), else the one
  // shown.
  const QUrl base = loadingPage_.isEmpty() ? source() : loadingPage_;
  const QUrl target = link.isRelative() ? base.resolved(link) : link;
  return target.scheme() == QLatin1String(kScheme) ? target : QUrl();
}

std::optional<HelpBrowser::FileLink> HelpBrowser::OtherFileLink(const QString& address, const QString& ownFile) {
  const auto parsed = ParseStoreAddress(address.trimmed());
  if (!parsed) return std::nullopt;
  // The file as a name alone: it is looked for beside this one, wherever the link says it was.
  QString file = parsed->file;
  file.replace(QLatin1Char('\\'), QLatin1Char('/'));
  file = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
  if (file.isEmpty() || file.compare(QFileInfo(ownFile).fileName(), Qt::CaseInsensitive) == 0) return std::nullopt;
  return FileLink{file, parsed->page};
}

void HelpBrowser::FollowLink(const QUrl& link) {
  if (OpenWebAddress(link.toString())) return;
  if (auto other = OtherFileLink(link.toString(), displayPath_)) {
    emit OtherFileLinked(other->file, other->page);
    return;
  }
  const QUrl target = InArchive(link);
  if (target.isValid() && !target.isEmpty()) setSource(target);
  // Other addresses (file:, javascript:, other servers) are not followed.
}

QString HelpBrowser::LoadPage(const QUrl& url, int depth) const {
  const std::string path = ArchivePathOf(url);
  if (archive_ == nullptr) return {};
  auto resolved = archive_->Paths().Resolve(path);
  // A link the page's parser read as Latin-1 may name its file in the file's code page.
  if (!resolved) resolved = archive_->Paths().Resolve(Latin1AsCodePage(path, codePage_));
  if (!resolved) {
    return MessagePage(QStringLiteral("No se encuentra la página %1 en %2.").arg(FromUtf8(path), displayPath_));
  }
  const auto bytes = archive_->Read(*resolved);
  const QString damaged = QStringLiteral("No se puede leer la página %1: el archivo de ayuda %2 está dañado.")
                              .arg(FromUtf8(*resolved), displayPath_);
  if (!bytes) return MessagePage(damaged);
  QString page = DecodePage(*bytes, codePage_);
  if (LooksBinary(page)) return MessagePage(damaged);
  page = BoundedPage(page);
  pageNames_ = PageNames(page);
  page = WithPageRules(page, pageNames_);
  // The text view has no frames: a frameset shows its frames' pages one after another.
  const QStringList frames = depth < 3 ? FrameSources(page) : QStringList();
  if (frames.isEmpty()) return page;
  QStringList bodies;
  for (const QString& frame : frames) {
    const QUrl frameUrl = InArchive(url.resolved(QUrl(frame)));
    if (!frameUrl.isEmpty()) bodies.append(BodyOf(LoadPage(frameUrl, depth + 1)));
  }
  return QStringLiteral("<html><body>%1</body></html>").arg(bodies.join(QStringLiteral("<hr>")));
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
  try {
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (url.scheme() == QLatin1String(kMessageScheme)) {
      if (type != QTextDocument::HtmlResource) return Nothing(type);
      bool number = false;
      const int n = url.path().mid(1).toInt(&number);
      return number && n >= 0 && n < messages_.size() ? MessagePage(messages_[n]) : QString();
    }
    const QUrl inside = InArchive(name);
    if (inside.isEmpty()) return Nothing(type);  // nothing from the disk or the network
    if (type == QTextDocument::HtmlResource) {
      loadingPage_ = inside;
      return LoadPage(inside, 0);
    }
    if (archive_ == nullptr) return Nothing(type);
    const auto resolved = archive_->Paths().Resolve(ArchivePathOf(inside));
    if (!resolved) return Nothing(type);
    const auto bytes = archive_->Read(*resolved);
    if (!bytes) return Nothing(type);
    const QByteArray content(bytes->data(), static_cast<qsizetype>(bytes->size()));
    if (type == QTextDocument::ImageResource) {
      QImage image = QImage::fromData(content);
      return image.isNull() ? Nothing(type) : QVariant(image);
    }
    if (type == QTextDocument::StyleSheetResource) {
      return WithUrlsFrom(RulesForPage(FromUtf8(BytesToUtf8(*bytes)), pageNames_), inside);
    }
    return content;
  } catch (...) {
    // No exception crosses the text view's loading: a resource that cannot be read (no memory
    // for it) is one the page does not have.
    return Nothing(type);
  }
}

QVariant HelpBrowser::Nothing(int type) {
  // Not an empty QVariant: for that the document reads the address as a file on the disk,
  // and an image that comes back null is loaded from the disk by its name.
  if (type == QTextDocument::ImageResource) {
    QImage none(1, 1, QImage::Format_ARGB32);
    none.fill(Qt::transparent);
    return none;
  }
  if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource) return QString();
  return QByteArray();
}

}  // namespace educa::hhctrl
