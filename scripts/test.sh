#!/usr/bin/env bash
# Builds everything and runs every test: the Linux edition, then the Windows edition under
# Wine. On a machine without a display, the tests get a virtual X server of their own.
#   scripts/test.sh             every test of both editions
#   scripts/test.sh --sanitize  the Linux edition's tests, built with AddressSanitizer and
#                               UndefinedBehaviorSanitizer into build-sanitize/
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=0
for argument in "$@"; do
  case "$argument" in
    --sanitize) sanitize=1 ;;
    *) echo "uso: scripts/test.sh [--sanitize]" >&2; exit 2 ;;
  esac
done

scripts/setup.sh

# The run's own scratch folder: the toolkit's runtime folder, the Wine prefix and the Wine
# server's sockets go there, and go with it when the run ends, as do the Wine server and the
# virtual display.
scratch=$(mktemp -d)
wineserver=/usr/lib/wine/wineserver
cleanup() {
  if [ -n "${WINEPREFIX:-}" ]; then "$wineserver" -k 2>/dev/null || true; fi
  if [ -n "${XVFB_PID:-}" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$scratch/runtime
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
fi
# What the tools leave in the temporary folder (lintian's caches, Wine's sockets) too.
mkdir "$scratch/tmp"
# The user's own settings stay as they were: the tests keep theirs in the build (CTest gives
# them XDG_CONFIG_HOME), and the steps here in the scratch folder. Checked at the end.
user_settings=${XDG_CONFIG_HOME:-$HOME/.config}
touch "$scratch/started"

werror=OFF
[ "${CI:-}" = true ] && werror=ON
build=build
sanitizers=()
if [ "$sanitize" -eq 1 ]; then
  build=build-sanitize
  sanitizers=(-DEDUCA_SANITIZE=ON)
  # Leaks of the toolkit's and the font library's own are not ours to report; any other
  # finding stops the program that made it, and so fails its test.
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export EDUCA_SANITIZED=1
fi
cmake -S . -B "$build" -G Ninja -DEDUCA_TESTS=ON -DEDUCA_WERROR="$werror" "${sanitizers[@]}" >/dev/null
cmake --build "$build" -j2

if [ -z "${DISPLAY:-}" ]; then
  source scripts/xvfb.sh
  start_virtual_display
  trap cleanup EXIT
fi
# Docking into another program's window needs X11, also on a Wayland desktop.
export QT_QPA_PLATFORM=xcb
ctest --test-dir "$build" --output-on-failure -j2 --timeout 300
if [ "$sanitize" -eq 1 ]; then
  exit 0  # the package and the Windows edition are tested by the plain run
fi

# The Debian package, built as IT staff build it (a release build of its own, with Debian's
# hardening flags) and tried as they install it: unpacked into a scratch root, its commands and
# its window run from there, and lintian's verdict. Packed twice, the help file compiled again
# between: the same bytes. A step of its own rather than a CTest test: the packaging tools come
# from setup.sh.
scripts/setup.sh lintian
package_start=$SECONDS
package=$(DIST="$scratch/deb" scripts/package-deb.sh)
rm -f build-pkg/bin/EDUCA.chm
package_again=$(DIST="$scratch/deb-again" scripts/package-deb.sh)
(cd tests/e2e && TMPDIR=$scratch/tmp XDG_CONFIG_HOME=$scratch/settings EDUCA_DEB=$package \
  EDUCA_DEB_AGAIN=$package_again EDUCA_CLI=$OLDPWD/build/bin/educa-export /usr/bin/python3 -m unittest test_package)
echo "Paquete Debian probado en $((SECONDS - package_start)) s"

# The Windows edition, built with MinGW-w64 as 32-bit programs and tested under Wine on the same
# display, in a Wine prefix of this run's own: no Mono or Gecko installer asks anything, and
# nothing of the user's own prefix is touched.
scripts/build-windows.sh
mkdir "$scratch/wine"
# No menu entries for what the tests install (winemenubuilder would write them into the user's
# menus).
export WINEPREFIX=$scratch/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
  TMPDIR=$scratch/tmp
# The Linux edition's programs, which the Windows edition's tests compare themselves with.
export EDUCA_LINUX_BIN=$PWD/build/bin
# A 64-bit prefix, as on the 64-bit Windows most schools have, with its 32-bit half: the
# programs are 32-bit, and the hosted cases run under a 32-bit and a 64-bit host.
wine=/usr/lib/wine/wine
WINEARCH=win64 /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
"$wineserver" -w
# One Wine server for the whole run, with its services started here: the Wine server and the
# services a test's program started would inherit that test's output pipe and hold it open
# after the program ends, and CTest waits for the pipe.
"$wineserver" -p </dev/null >/dev/null 2>&1
"$wine" cmd /c exit </dev/null >/dev/null 2>&1
# One test at a time: Wine keeps the user's regional settings in the prefix's registry and
# rewrites them whenever a program starts under another locale (LC_ALL), so a test that
# compares numbers under one locale must not run beside one that starts programs under another.
ctest --test-dir build-windows --output-on-failure -j1 --timeout 300

# Nothing of the tests' in the user's settings: the file dialog's QtProject.conf, the help
# windows' places, Wine's menus.
written=$(find "$user_settings" \( -name QtProject.conf -o -path '*TransVeloraEDUCA*' -o -path '*menus*' \) \
  -newer "$scratch/started" 2>/dev/null || true)
if [ -n "$written" ]; then
  echo "Las pruebas han escrito en la configuración del usuario:" >&2
  echo "$written" >&2
  exit 1
fi
