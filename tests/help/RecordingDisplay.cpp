// SPDX-License-Identifier: GPL-3.0-or-later
// A help display that shows nothing: it stands where the real one does (libhhctrl.so in the
// program's folder) and writes each call it receives as one line to the file named by
// $HHCTRL_RECORD: "command file data caller", the file "-" when none is passed, the data of
// HH_DISPLAY_INDEX as the keyword it points to.
#include "help/hhctrl/HtmlHelp.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Called as the system's HtmlHelpA is, and exported under its plain name (on 32-bit Windows the
// linker is told not to decorate it with the size of its arguments).
extern "C" __attribute__((visibility("default"))) hhctrl::WindowHandle HHCTRL_API HtmlHelpA(hhctrl::WindowHandle caller,
                                                                                            const char* file,
                                                                                            unsigned command,
                                                                                            std::uintptr_t data) {
  const char* path = std::getenv("HHCTRL_RECORD");
  if (!path) return 0;
  std::string line = std::to_string(command) + ' ' + (file ? file : "-") + ' ';
  if (command == hhctrl::HH_DISPLAY_INDEX) {
    line += data ? reinterpret_cast<const char*>(data) : "(null)";
  } else {
    line += std::to_string(data);
  }
  line += ' ' + std::to_string(caller) + '\n';
  if (std::FILE* out = std::fopen(path, "a")) {
    std::fputs(line.c_str(), out);
    std::fclose(out);
  }
  return 0;
}
