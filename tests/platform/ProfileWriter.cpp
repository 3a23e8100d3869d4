// SPDX-License-Identifier: GPL-3.0-or-later
// A program of its own that sets keys of an ini file, as the window sets its one: the tests
// start it as another user, or two of it at once.
//   profile_writer PATH SECTION KEY VALUE          sets KEY to VALUE
//   profile_writer PATH SECTION KEY VALUE COUNT    sets KEY0 to VALUE0, KEY1 to VALUE1, ...,
//                                                  one update each
#include "platform/PrivateProfile.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "uso: profile_writer RUTA SECCION CLAVE VALOR [VECES]\n");
    return 2;
  }
  try {
    if (argc == 5) educa::platform::WriteProfileValue(argv[1], argv[2], argv[3], argv[4]);
    const int count = argc == 6 ? std::atoi(argv[5]) : 0;
    for (int i = 0; i < count; ++i) {
      educa::platform::WriteProfileValue(argv[1], argv[2], argv[3] + std::to_string(i), argv[4] + std::to_string(i));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
