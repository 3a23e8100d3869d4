// SPDX-License-Identifier: GPL-3.0-or-later
// How long the page pane blocks to show pages: the 440 KB page with its style sheet, and a
// small page, each shown several times; then how long the help display takes to open the
// 2,000-page file on its contents (the help window program's command, window built and shown).
// Prints figures; asserts nothing.
//   hhctrl_page_bench [file.chm page...]
#include "hhctrl/ChmArchive.h"
#include "hhctrl/HelpBrowser.h"
#include "hhctrl/HelpWindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const char* file = argc > 1 ? argv[1] : VARIAS_CHM_PATH;
  std::vector<const char*> pages;
  for (int i = 2; i < argc; ++i) pages.push_back(argv[i]);
  if (pages.empty()) pages = {"/largo.htm", "/inicio.htm"};
  educa::hhctrl::ChmArchive::OpenError error{};
  QElapsedTimer opening;
  opening.start();
  const auto archive = educa::hhctrl::ChmArchive::Open(file, error);
  const double openMs = static_cast<double>(opening.nsecsElapsed()) / 1e6;
  if (!archive) {
    std::fprintf(stderr, "cannot open %s\n", file);
    return 1;
  }
  std::printf("%s: opened in %.2f ms, %zu names\n", file, openMs, archive->Paths().Names().size());
  educa::hhctrl::HelpBrowser browser;
  browser.SetArchive(archive.get(), QString::fromLocal8Bit(file));
  browser.resize(800, 600);
  browser.show();
  QApplication::processEvents();
  for (const char* page : pages) {
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
      browser.setSource(educa::hhctrl::HelpBrowser::UrlFor("/inicio-vacia"));  // a different page in between
      QApplication::processEvents();
      QElapsedTimer timer;
      timer.start();
      browser.setSource(educa::hhctrl::HelpBrowser::UrlFor(page));
      QApplication::processEvents();  // laid out and painted
      runs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    QElapsedTimer reading;
    reading.start();
    browser.loadResource(QTextDocument::HtmlResource, educa::hhctrl::HelpBrowser::UrlFor(page));
    const double readMs = static_cast<double>(reading.nsecsElapsed()) / 1e6;
    std::sort(runs.begin(), runs.end());
    std::printf(
        "%-14s shown in %8.1f ms (median of %zu; fastest %.1f, slowest %.1f), %lld characters; "
        "read and decoded in %.1f ms of that\n",
        page, runs[runs.size() / 2], runs.size(), runs.front(), runs.back(),
        static_cast<long long>(browser.document()->characterCount()), readMs);
  }
  QElapsedTimer window;
  window.start();
  educa::hhctrl::RunCommand(LARGE_CHM_PATH, educa::hhctrl::HH_DISPLAY_TOC, 0);
  const double windowMs = static_cast<double>(window.nsecsElapsed()) / 1e6;
  QApplication::processEvents();
  std::printf("%s: help window open on its contents in %.1f ms (%.1f ms with the first paint)\n", LARGE_CHM_PATH,
              windowMs, static_cast<double>(window.nsecsElapsed()) / 1e6);
  educa::hhctrl::RunCommand(nullptr, educa::hhctrl::HH_CLOSE_ALL, 0);
  return 0;
}
