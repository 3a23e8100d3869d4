// SPDX-License-Identifier: GPL-3.0-or-later
// What the help display makes of real help files: for each file its title and language, its
// contents and index (entries, topics not in the file, texts that did not decode), every page's
// images and links inside the file as the page pane's text view reads them, every context
// number, and the time to open it and to search it. Prints a report; asserts nothing.
//   hhctrl_corpus_report file.chm...
#include "hhctrl/ArchivePaths.h"
#include "hhctrl/ChmArchive.h"
#include "hhctrl/ChmObjects.h"
#include "hhctrl/HelpBrowser.h"
#include "hhctrl/PageLimits.h"
#include "hhctrl/Sitemap.h"
#include "hhctrl/Text.h"
#include "hhctrl/TextSearch.h"

#include "base/Ascii.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using educa::hhctrl::Bytes;

// A missing object becomes empty Bytes, so the parsers always receive input instead of having to
// handle an absent one.
Bytes AsBytes(const std::optional<std::string>& object) {
  return object ? Bytes(reinterpret_cast<const std::uint8_t*>(object->data()), object->size()) : Bytes();
}

bool IsWebAddress(const std::string& link) {
  const std::string lowered = educa::AsciiLowered(link);
  for (const char* scheme : {"http:", "https:", "mailto:", "ftp:", "javascript:", "news:"}) {
    if (lowered.starts_with(scheme)) return true;
  }
  return false;
}

// A link or Local as a path in the archive: "ms-its:F::/p" and "mk:@MSITStore:F::/p" name p,
// escapes decoded, relative to the folder of `from`.
std::optional<std::string> Resolve(const educa::hhctrl::ArchivePaths& paths, std::string link, const std::string& from,
                                   unsigned codePage = 1252) {
  // Only the part after the first "::" is kept: "ms-its:F::/p" becomes "/p". A link without "::"
  // stays whole.
  if (const std::size_t separator = link.find("::"); separator != std::string::npos) link = link.substr(separator + 2);
  // Percent escapes are decoded: "a%20b.htm" becomes "a b.htm".
  const std::string decoded = QUrl::fromPercentEncoding(QByteArray::fromStdString(link)).toStdString();
  // As the pane does: a name the page's parser read as Latin-1 may be in the file's code page.
  for (const std::string& candidate : {link, decoded, educa::hhctrl::Latin1AsCodePage(decoded, codePage)}) {
    std::string path = candidate;
    // A relative name joins the folder of `from`: "img.gif" from "/dir/p.htm" becomes
    // "/dir/img.gif". An empty `from`, as for contents, index and context entries, leaves the name
    // as it is.
    if (!path.starts_with("/") && !from.empty()) path = from.substr(0, from.rfind('/') + 1) + path;
    if (auto found = paths.Resolve(path)) return found;
  }
  return std::nullopt;
}

std::size_t Replacements(const std::string& text) {
  std::size_t count = 0;
  // Counts U+FFFD in its three-byte UTF-8 form. Each search resumes past the previous match.
  for (std::size_t at = text.find("\xEF\xBF\xBD"); at != std::string::npos; at = text.find("\xEF\xBF\xBD", at + 3)) {
    ++count;
  }
  return count;
}

// `topics` counts every topic of every entry. `missing` counts those that are neither web
// addresses nor found in the archive, and `missingSamples` keeps the first three of them.
struct SitemapReport {
  std::vector<educa::hhctrl::SitemapEntry> entries;
  std::size_t topics = 0, missing = 0, web = 0, unnamed = 0, garbled = 0;
  std::vector<std::string> missingSamples;
};

SitemapReport ReadSitemap(const educa::hhctrl::ChmArchive& archive, const std::string& named, const char* extension,
                          unsigned codePage) {
  SitemapReport report;
  std::optional<std::string> path;
  // The file named in #SYSTEM is preferred. Otherwise the first name with the extension is used,
  // and if neither exists or reads, the report stays empty.
  if (!named.empty()) path = archive.Paths().Resolve(named);
  if (!path) path = archive.Paths().FirstWithExtension(extension);
  if (!path) return report;
  const auto text = archive.Read(*path);
  if (!text) return report;
  report.entries = educa::hhctrl::ParseSitemap(*text, codePage);
  for (const auto& entry : report.entries) {
    if (entry.name.empty()) ++report.unnamed;
    // A name counts as garbled if decoding it produced at least one U+FFFD.
    if (Replacements(entry.name) > 0) ++report.garbled;
    for (const auto& topic : entry.topics) {
      ++report.topics;
      if (IsWebAddress(topic.local)) {
        ++report.web;
      } else if (!Resolve(archive.Paths(), topic.local, "")) {
        ++report.missing;
        if (report.missingSamples.size() < 3) report.missingSamples.push_back(topic.local);
      }
    }
  }
  return report;
}

// Reading and parsing #SYSTEM happen inside the timed open. An archive without #SYSTEM is reported
// as not opening.
void Report(const char* file) {
  std::printf("== %s\n", file);
  educa::hhctrl::ChmArchive::OpenError error{};
  QElapsedTimer timer;
  timer.start();
  const auto archive = educa::hhctrl::ChmArchive::Open(file, error);
  const auto system = archive ? archive->Read("/#SYSTEM") : std::nullopt;
  if (!archive || !system) {
    std::printf("   does not open (error %d)\n", static_cast<int>(error));
    return;
  }
  const educa::hhctrl::SystemInfo info = educa::hhctrl::ParseSystem(AsBytes(system));
  const double openMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  std::printf("   title \"%s\", LCID 0x%X, code page %u, %zu names, opened in %.1f ms\n", info.title.c_str(),
              info.lcid.value_or(0), info.codePage, archive->Paths().Names().size(), openMs);
  const auto ivb = archive->Read("/#IVB");
  const auto strings = archive->Read("/#STRINGS");
  // A missing #IVB or #STRINGS reaches the parser as empty bytes.
  const auto contextMap = educa::hhctrl::ParseContextMap(AsBytes(ivb), AsBytes(strings), info.codePage);
  std::size_t contextMissing = 0;
  for (const auto& entry : contextMap) {
    if (!Resolve(archive->Paths(), entry.topic, "")) ++contextMissing;
  }
  const auto contents = ReadSitemap(*archive, info.contentsFile, ".hhc", info.codePage);
  const auto index = ReadSitemap(*archive, info.indexFile, ".hhk", info.codePage);
  // The label is chosen by comparing addresses against the contents report.
  for (const auto* list : {&contents, &index}) {
    std::printf("   %s: %zu entries, %zu topics, %zu not in the file, %zu web, %zu unnamed, %zu garbled",
                list == &contents ? "contents" : "index", list->entries.size(), list->topics, list->missing, list->web,
                list->unnamed, list->garbled);
    for (const auto& sample : list->missingSamples) std::printf(" [%s]", sample.c_str());
    std::printf("\n     first:");
    // Shows at most the first four entry names.
    for (std::size_t i = 0; i < list->entries.size() && i < 4; ++i)
      std::printf(" \"%s\"", list->entries[i].name.c_str());
    std::printf("\n");
  }
  std::printf("   context map: %zu numbers, %zu not in the file\n", contextMap.size(), contextMissing);

  // Every page: decoded, bounded and read by the text view as the pane does, its images and
  // links found in the file.
  std::size_t pages = 0, garbledPages = 0, links = 0, missingLinks = 0, otherFiles = 0;
  // A set keeps the samples sorted and without duplicates. Insertion stops once three are held.
  std::set<std::string> missingSamples;
  educa::hhctrl::TextSearch search;
  // searchMs covers the whole page loop: decoding, adding to the search, layout and resolving, not
  // the search alone.
  timer.restart();
  for (const std::string& name : archive->Paths().Names()) {
    const std::string lowered = educa::AsciiLowered(name);
    if (!lowered.ends_with(".htm") && !lowered.ends_with(".html")) continue;
    const auto bytes = archive->Read(name);
    if (!bytes) {
      // A listed page that cannot be read is counted among the links not found.
      ++missingLinks;
      continue;
    }
    ++pages;
    const std::string html = educa::hhctrl::PageToUtf8(*bytes, info.codePage);
    // U+FFFD the decoding brought, not the ones its author's tools wrote into the page.
    if (Replacements(html) > Replacements(*bytes)) ++garbledPages;
    search.AddPage(name, html);
    QTextDocument document;
    // The page is bounded and then laid out by a QTextDocument, so links and images are exactly
    // those the text view keeps.
    document.setHtml(educa::hhctrl::BoundedPage(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size()))));
    std::vector<std::string> named;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        // A fragment can be both an anchor and an image, giving two names.
        if (format.isAnchor()) named.push_back(format.anchorHref().toStdString());
        if (format.isImageFormat()) named.push_back(format.toImageFormat().name().toStdString());
      }
    }
    for (std::string link : named) {
      // The fragment after "#" is dropped, so a link such as "#top" becomes empty and is skipped.
      if (const std::size_t hash = link.find('#'); hash != std::string::npos) link.resize(hash);
      // A colon without "::" marks another scheme, which is skipped. "ms-its:F::/p" is kept.
      if (link.empty() || IsWebAddress(link) ||
          (link.find(':') != std::string::npos && link.find("::") == std::string::npos)) {
        continue;
      }
      // Links into other help files are counted but not looked up in this archive.
      if (educa::hhctrl::HelpBrowser::OtherFileLink(QString::fromStdString(link), QString::fromUtf8(file))) {
        ++otherFiles;
        continue;
      }
      ++links;
      // The link is resolved relative to the linking page's folder, with the file's code page as a
      // candidate reading.
      if (!Resolve(archive->Paths(), link, name, info.codePage)) {
        ++missingLinks;
        if (missingSamples.size() < 3) missingSamples.insert(name + " -> " + link);
      }
    }
  }
  const double searchMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  std::printf(
      "   pages: %zu (%zu with undecodable bytes), images and links inside: %zu, not found: %zu, into other "
      "help files: %zu",
      pages, garbledPages, links, missingLinks, otherFiles);
  for (const auto& sample : missingSamples) std::printf(" [%s]", sample.c_str());
  std::printf("\n");
  if (!index.entries.empty()) {
    // Uses the first word of the first index entry. value(0) gives an empty query when the name
    // has no words.
    const QString word = educa::hhctrl::TextSearch::Words(QString::fromStdString(index.entries.front().name)).value(0);
    timer.restart();
    const auto found = search.Find(word);
    std::printf("   search: pages read in %.1f ms; \"%s\" in %zu pages (%.2f ms)\n", searchMs, qPrintable(word),
                found.size(), static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The text view needs the application's fonts, not a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // Every file is reported in turn, and failures never change the exit code.
  for (int i = 1; i < argc; ++i) Report(argv[i]);
  return 0;
}
