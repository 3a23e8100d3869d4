// SPDX-License-Identifier: GPL-3.0-or-later
// A help display that shows nothing: it stands where the real one does (libhhctrl.so in the
// program's folder, HHCtrl.ocx on Windows) and writes each call it receives as one line in
// UTF-8 to the file named by $HHCTRL_RECORD: "command file data caller", the file "-" when none
// is passed, the data of HH_DISPLAY_INDEX as the keyword it points to.
#include "base/Utf16.h"
#include "hhctrl/HtmlHelp.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace {

template <typename Char>
std::string Utf8(const Char* text) {
  if constexpr (std::is_same_v<Char, char>) {
    return text;
  } else {
    return educa::Utf8OfUnits(std::basic_string_view<Char>(text));
  }
}

// The record file, opened to append; null when none is asked for. On Windows its name is read
// in UTF-16, so that it may lie in a folder of any name.
std::FILE* OpenRecord() {
#ifdef _WIN32
  const wchar_t* path = _wgetenv(L"HHCTRL_RECORD");
  return path ? _wfopen(path, L"ab") : nullptr;
#else
  const char* path = std::getenv("HHCTRL_RECORD");
  return path ? std::fopen(path, "ab") : nullptr;
#endif
}

educa::hhctrl::WindowHandle Record(educa::hhctrl::WindowHandle caller, const educa::hhctrl::HelpChar* file,
                                   unsigned command, std::uintptr_t data) {
  std::string line = std::to_string(command) + ' ' + (file ? Utf8(file) : "-") + ' ';
  if (command == educa::hhctrl::HH_DISPLAY_INDEX) {
    line += data ? Utf8(reinterpret_cast<const educa::hhctrl::HelpChar*>(data)) : "(null)";
  } else {
    line += std::to_string(data);
  }
  line += ' ' + std::to_string(caller) + '\n';
  if (std::FILE* out = OpenRecord()) {
    std::fputs(line.c_str(), out);
    std::fclose(out);
  }
  return 0;
}

}  // namespace

// Called as the system's entry is, and exported under its plain name (on 32-bit Windows the
// linker is told not to decorate it with the size of its arguments).
#ifdef _WIN32
extern "C" __attribute__((visibility("default"))) educa::hhctrl::WindowHandle HHCTRL_API
HtmlHelpW(educa::hhctrl::WindowHandle caller, const wchar_t* file, unsigned command, std::uintptr_t data) {
  return Record(caller, file, command, data);
}
#else
extern "C" __attribute__((visibility("default"))) educa::hhctrl::WindowHandle HHCTRL_API
HtmlHelpA(educa::hhctrl::WindowHandle caller, const char* file, unsigned command, std::uintptr_t data) {
  return Record(caller, file, command, data);
}
#endif
