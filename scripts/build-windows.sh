#!/usr/bin/env bash
# Builds the Windows edition (64-bit, every program linked statically) with MinGW-w64 into
# build-windows/: bin/TransVeloraEDUCA.exe, bin/educa-export.exe and bin/EDUCA.chm, and the
# Windows tests, which run under Wine (ctest --test-dir build-windows).
set -euo pipefail
cd "$(dirname "$0")/.."

# The cross compiler and its tools, Wine to run the tests, chmcmd for the help file, and
# GoogleTest's sources (Debian's libgtest-dev is built for Linux only).
scripts/setup.sh g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 fp-utils googletest

werror=OFF
[ "${CI:-}" = true ] && werror=ON
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DEDUCA_TESTS=ON -DEDUCA_WERROR="$werror" >/dev/null
cmake --build build-windows -j2

# The programs travel alone: they may import the system's DLLs only, never the compiler's
# run-time libraries.
for program in build-windows/bin/TransVeloraEDUCA.exe build-windows/bin/educa-export.exe; do
  if ! x86_64-w64-mingw32-objdump -f "$program" | grep -q 'file format pei-x86-64'; then
    echo "$program no es un programa de Windows de 64 bits" >&2
    exit 1
  fi
  if x86_64-w64-mingw32-objdump -p "$program" | grep 'DLL Name' |
      grep -Ei 'libstdc\+\+|libgcc|libwinpthread|libgomp|libssp'; then
    echo "$program depende de bibliotecas de MinGW: debe enlazarse estáticamente" >&2
    exit 1
  fi
done
[ -s build-windows/bin/EDUCA.chm ] || { echo "falta build-windows/bin/EDUCA.chm" >&2; exit 1; }
