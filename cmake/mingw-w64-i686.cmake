# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-building the Windows edition with Debian's MinGW-w64, POSIX threads variant:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
# 32-bit programs (i686) run on every Windows from 7, 32- or 64-bit, and a 32-bit Plenhora sees
# the same files they see. The compiler's default processor, the Pentium Pro, asks for nothing
# those systems do not guarantee: no SSE2, floating point on the x87 unit.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(EDUCA_MINGW_TRIPLET i686-w64-mingw32)
set(EDUCA_WINE_LOADER wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
