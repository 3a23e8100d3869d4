# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-building for 64-bit Windows with Debian's MinGW-w64, POSIX threads variant. The Windows
# edition itself is 32-bit (mingw-w64-i686.cmake); this one builds the 64-bit stand-in Plenhora
# host of the tests, and the 64-bit programs the benchmarks set beside the 32-bit ones.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(EDUCA_MINGW_TRIPLET x86_64-w64-mingw32)
set(EDUCA_WINE_LOADER wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
