# SPDX-License-Identifier: GPL-3.0-or-later
# What the two MinGW-w64 toolchain files share: Debian's cross compiler of the POSIX threads
# variant for EDUCA_MINGW_TRIPLET, its own libraries only, and Wine to run what it builds.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${EDUCA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${EDUCA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${EDUCA_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${EDUCA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine runs the programs the build makes: the tests, and GoogleTest's listing of them. Its
# loader of the programs' own width: `wine` starts 32-bit programs, `wine64` 64-bit ones.
find_program(EDUCA_WINE NAMES ${EDUCA_WINE_LOADER} PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT EDUCA_WINE)
  find_program(EDUCA_WINE NAMES ${EDUCA_WINE_LOADER})
endif()
if(EDUCA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${EDUCA_WINE})
endif()
