// SPDX-License-Identifier: GPL-3.0-or-later
// Another program that has a file open and shares it with nobody, as an editor or a
// spreadsheet may: hold_file PATH opens it, says "held" on stdout, and keeps it open until its
// standard input ends.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const HANDLE file = ::CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  std::puts("held");
  std::fflush(stdout);
  char c = 0;
  DWORD read = 0;
  while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &c, 1, &read, nullptr) && read == 1) {
  }
  ::CloseHandle(file);
  return 0;
}
