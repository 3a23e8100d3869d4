// SPDX-License-Identifier: GPL-3.0-or-later
// How long the full-text search takes on a large help file: reading every page into the search
// (the first search pays for it) and then answering queries. Prints figures; asserts nothing.
//   hhctrl_search_bench [file.chm [words...]]
#include "hhctrl/ChmArchive.h"
#include "hhctrl/ChmObjects.h"
#include "hhctrl/Text.h"
#include "hhctrl/TextSearch.h"

#include "base/Ascii.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Milliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  const char* file = argc > 1 ? argv[1] : LARGE_CHM_PATH;
  std::vector<QString> queries;
  for (int i = 2; i < argc; ++i) queries.push_back(QString::fromLocal8Bit(argv[i]));
  if (queries.empty()) {
    // A word of every page, two common ones, three rarer ones together, a word's start, none.
    queries = {QStringLiteral("tema"), QStringLiteral("exportacion horario"), QStringLiteral("guardia reunión tutoría"),
               QStringLiteral("evalu"), QStringLiteral("inexistente")};
  }
  educa::hhctrl::ChmArchive::OpenError error{};
  QElapsedTimer timer;
  timer.start();
  const auto archive = educa::hhctrl::ChmArchive::Open(file, error);
  if (!archive) {
    std::fprintf(stderr, "cannot open %s\n", file);
    return 1;
  }
  const double openMs = Milliseconds(timer);
  unsigned codePage = 1252;
  if (const auto system = archive->Read("/#SYSTEM")) {
    codePage =
        educa::hhctrl::ParseSystem({reinterpret_cast<const std::uint8_t*>(system->data()), system->size()}).codePage;
  }
  timer.restart();
  educa::hhctrl::TextSearch search;
  std::size_t bytes = 0;
  for (const std::string& name : archive->Paths().Names()) {
    const std::string lowered = educa::AsciiLowered(name);
    if (!lowered.ends_with(".htm") && !lowered.ends_with(".html")) continue;
    if (const auto page = archive->Read(name)) {
      bytes += page->size();
      search.AddPage(name, educa::hhctrl::PageToUtf8(*page, codePage));
    }
  }
  const double indexMs = Milliseconds(timer);
  std::printf("%s: opened in %.1f ms; %zu pages (%.1f MB) read into the search in %.1f ms\n", file, openMs,
              search.Pages().size(), static_cast<double>(bytes) / 1e6, indexMs);
  for (const QString& query : queries) {
    std::vector<double> runs;
    std::size_t found = 0;
    for (int i = 0; i < 5; ++i) {
      timer.restart();
      found = search.Find(query).size();
      runs.push_back(Milliseconds(timer));
    }
    std::sort(runs.begin(), runs.end());
    std::printf("  \"%s\": %zu pages, median %.2f ms (min %.2f, max %.2f)\n", qPrintable(query), found, runs[2],
                runs.front(), runs.back());
  }
  std::printf("  first search, reading included: about %.0f ms\n", indexMs);
  return 0;
}
