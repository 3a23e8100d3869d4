#!/usr/bin/env bash
# Builds the Windows edition (32-bit, every program linked statically) with MinGW-w64 into
# build-windows/: bin/TransVeloraEDUCA.exe, bin/educa-export.exe and bin/EDUCA.chm, and the
# Windows tests, which run under Wine (ctest --test-dir build-windows).
#   scripts/build-windows.sh             the programs and the tests
#   scripts/build-windows.sh --programs  the two programs and the help file alone
set -euo pipefail
cd "$(dirname "$0")/.."

targets=()
tests=ON
case "${1:-}" in
  --programs) targets=(--target TransVeloraEDUCA educa-export educa_chm); tests=OFF ;;
  "") ;;
  *) echo "uso: scripts/build-windows.sh [--programs]" >&2; exit 2 ;;
esac

# The 32-bit cross compiler and its tools and chmcmd for the help file; for the tests, Wine with
# its 32-bit half, the 64-bit compiler for the 64-bit stand-in host, GoogleTest's sources
# (Debian's libgtest-dev is built for Linux only), and wixl and msitools for the Windows
# Installer package the tests install.
packages=(g++-mingw-w64-i686-posix mingw-w64-tools fp-utils)
[ "$tests" = ON ] && packages+=(g++-mingw-w64-x86-64-posix wine64 wine32:i386 googletest wixl msitools)
scripts/setup.sh "${packages[@]}"

werror=OFF
[ "${CI:-}" = true ] && werror=ON
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
  -DEDUCA_TESTS="$tests" -DEDUCA_WERROR="$werror" >/dev/null
cmake --build build-windows -j2 "${targets[@]}"

# The programs travel alone: 32-bit (PE32), so that they run on 32- and 64-bit Windows alike,
# and importing the system's DLLs only, never the compiler's run-time libraries.
for program in build-windows/bin/TransVeloraEDUCA.exe build-windows/bin/educa-export.exe; do
  if ! i686-w64-mingw32-objdump -f "$program" | grep -q 'file format pei-i386'; then
    echo "$program no es un programa de Windows de 32 bits (PE32)" >&2
    exit 1
  fi
  if i686-w64-mingw32-objdump -p "$program" | grep 'DLL Name' |
      grep -Ei 'libstdc\+\+|libgcc|libwinpthread|libgomp|libssp'; then
    echo "$program depende de bibliotecas de MinGW: debe enlazarse estáticamente" >&2
    exit 1
  fi
done
[ -s build-windows/bin/EDUCA.chm ] || { echo "falta build-windows/bin/EDUCA.chm" >&2; exit 1; }
