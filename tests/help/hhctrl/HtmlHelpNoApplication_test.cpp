// SPDX-License-Identifier: GPL-3.0-or-later
// A program without a QApplication (a command-line tool, or one still starting) calls the
// display: every command answers 0 and opens nothing, and the program goes on.
#include "help/hhctrl/HtmlHelp.h"

#include <QCoreApplication>
#include <QLibrary>

#include <cstdio>

int main(int argc, char** argv) {
  QLibrary library(QStringLiteral(HHCTRL_LIBRARY));
  const auto htmlHelp = reinterpret_cast<hhctrl::HtmlHelpFunction>(library.resolve(hhctrl::kEntryName));
  if (htmlHelp == nullptr) {
    std::fprintf(stderr, "no %s in %s: %s\n", hhctrl::kEntryName, HHCTRL_LIBRARY, qPrintable(library.errorString()));
    return 1;
  }
  const char* keyword = "Plenhora.ini";
  const auto callAll = [&] {
    return htmlHelp(0, EDUCA_CHM_PATH, hhctrl::HH_DISPLAY_TOC, 0) +
           htmlHelp(0, EDUCA_CHM_PATH "::/mensajes.htm", hhctrl::HH_DISPLAY_TOPIC, 0) +
           htmlHelp(0, EDUCA_CHM_PATH, hhctrl::HH_DISPLAY_INDEX, reinterpret_cast<std::uintptr_t>(keyword)) +
           htmlHelp(0, EDUCA_CHM_PATH, hhctrl::HH_HELP_CONTEXT, 1) + htmlHelp(0, nullptr, hhctrl::HH_CLOSE_ALL, 0);
  };
  int failures = 0;
  if (callAll() != 0) {
    std::fprintf(stderr, "answered a window without any application object\n");
    ++failures;
  }
  {
    // A core application is no better: windows need QApplication.
    QCoreApplication core(argc, argv);
    if (callAll() != 0) {
      std::fprintf(stderr, "answered a window under a QCoreApplication\n");
      ++failures;
    }
  }
  std::printf("%s\n", failures == 0 ? "ok" : "FAILED");
  return failures == 0 ? 0 : 1;
}
