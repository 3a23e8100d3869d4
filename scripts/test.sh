#!/usr/bin/env bash
# Builds everything and runs every test. On a machine without a display, the tests get a
# virtual X server of their own.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
werror=OFF
[ "${CI:-}" = true ] && werror=ON
cmake -S . -B build -G Ninja -DEDUCA_TESTS=ON -DEDUCA_WERROR="$werror" >/dev/null
cmake --build build -j2

if [ -z "${DISPLAY:-}" ]; then
  source scripts/xvfb.sh
  start_virtual_display
fi
# Docking into another program's window needs X11, also on a Wayland desktop.
export QT_QPA_PLATFORM=xcb
ctest --test-dir build --output-on-failure -j2 --timeout 300
