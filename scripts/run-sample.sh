#!/usr/bin/env bash
# Builds TransVeloraEDUCA and opens it on the bundled sample school, installed as a school
# installs it: the program with its tables beside it, in build/sample-school/.
# Arguments go to the program, as the host would pass them (for example: importar 0).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'TEXT'
No hay pantalla gráfica: DISPLAY no está definida.
Ejecute este guion dentro de un escritorio, o con una pantalla virtual:
  sudo apt-get install xvfb && xvfb-run -a scripts/run-sample.sh
TEXT
  exit 1
fi

scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j2 --target TransVeloraEDUCA

staged=build/sample-school
mkdir -p "$staged"
cp build/bin/TransVeloraEDUCA "$staged/"
if [ -d samples/school ]; then
  find samples/school -maxdepth 1 -type f -iname '*.dbf' -exec cp {} "$staged/" \;
fi
exec "$staged/TransVeloraEDUCA" "$@"
