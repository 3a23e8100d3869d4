#!/usr/bin/env bash
# Builds TransVeloraEDUCA and opens it on the bundled sample school, installed as a school
# installs it: the program with its help (libhhctrl.so, hhctrl-window, EDUCA.chm) and its five tables beside
# it, in build/sample-school/, and the timetable SOLUC.DBF in the folder that stands for
# c:\ptemp (build/sample-school/drive_c/ptemp, through EDUCA_DRIVE_C).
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
cmake --build build -j2 --target TransVeloraEDUCA educa-export hhctrl educa_chm

staged=$PWD/build/sample-school
rm -rf "$staged"
mkdir -p "$staged"
# The program with its help: the help display, its window program and the compiled help file
# beside it.
cp build/bin/TransVeloraEDUCA build/bin/educa-export build/bin/libhhctrl.so build/bin/hhctrl-window build/bin/EDUCA.chm \
  "$staged/"
find samples/school -maxdepth 1 -type f -iname '*.dbf' -exec cp {} "$staged/" \;
cp -r samples/school/drive_c "$staged/"
export EDUCA_DRIVE_C="$staged/drive_c"
echo "Programa instalado en $staged; SOLUC.DBF en $EDUCA_DRIVE_C/ptemp" >&2
exec "$staged/TransVeloraEDUCA" "$@"
