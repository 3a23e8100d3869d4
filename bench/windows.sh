#!/usr/bin/env bash
# The Windows edition under Wine, beside the Linux edition: educa-export.exe (32-bit, as
# schools get it, and the same sources built as a 64-bit program) against educa-export and cp
# on the schools of bench/export.sh (the 1,000,000-row one is made if
# missing), its peak memory, and TransVeloraEDUCA.exe's start-up to a visible window. Prints
# figures; asserts nothing.
#
#   bench/windows.sh           both
#   RUNS=N bench/windows.sh    N timed runs of each (default 5 for the export, 10 for start-up)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh hyperfine python3-dbfread
scripts/build-windows.sh --programs >/dev/null
# The same program for 64-bit Windows, to show what the 32-bit edition costs.
cmake -S . -B build-windows64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DEDUCA_TESTS=OFF \
  >/dev/null && cmake --build build-windows64 -j2 --target educa-export >/dev/null
cmake -S . -B build -G Ninja >/dev/null && cmake --build build -j2 --target educa-export >/dev/null

if [ -z "${DISPLAY:-}" ]; then
  source scripts/xvfb.sh
  start_virtual_display
fi
wine=/usr/lib/wine/wine
wineserver=/usr/lib/wine/wineserver
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$work"; [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null; true' EXIT
WINEARCH=win64 /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
"$wineserver" -w
# A running wineserver, as on a desktop where Wine is already in use: the figures are those of
# the program, not of Wine's first start.
"$wineserver" -p </dev/null >/dev/null 2>&1
"$wine" cmd /c exit </dev/null >/dev/null 2>&1
export LC_ALL=C.UTF-8

# The 1,000,000-row school of bench/export.sh.
school=build/bench/school
if [ ! -f "$school/drive_c/ptemp/SOLUC.DBF" ]; then
  mkdir -p "$school/drive_c/ptemp"
  cp samples/school/Asig.DBF samples/school/NOMASG.DBF samples/school/PROF.DBF \
    samples/school/GRUP.DBF samples/school/AULA.DBF "$school/"
  /usr/bin/python3 bench/make_large_soluc.py samples/school/drive_c/ptemp/SOLUC.DBF \
    "$school/drive_c/ptemp/SOLUC.DBF" 1000000
fi

"$wine" build-windows/bin/educa-export.exe --tables "$school" --soluc-dir "$school/drive_c/ptemp" \
  "$work/windows.xml" 2>/dev/null
build/bin/educa-export --tables "$school" --soluc-dir "$school/drive_c/ptemp" "$work/linux.xml" 2>/dev/null
if cmp -s <(sed '2s/ fecha="[^"]*"//' "$work/windows.xml") <(sed '2s/ fecha="[^"]*"//' "$work/linux.xml"); then
  echo "1,000,000 rows: the two editions write the same bytes (fecha aside), $(stat -c %s "$work/linux.xml") bytes"
else
  echo "1,000,000 rows: the documents DIFFER: compare $work/windows.xml and $work/linux.xml"
fi
rm -f "$work/windows.xml" "$work/linux.xml"

# Speed at each size of bench/export.sh that is there, against cp of a file of the output's size,
# and the peak memory of the Wine process that runs educa-export.exe (the program and Wine's own
# libraries).
for folder in build/bench/school-100000 "$school" build/bench/school-3000000; do
  [ -f "$folder/drive_c/ptemp/SOLUC.DBF" ] || continue
  arguments="--tables $folder --soluc-dir $folder/drive_c/ptemp"
  build/bin/educa-export $arguments "$work/copy-source.xml" 2>/dev/null
  echo
  echo "== $folder: $(stat -c %s "$work/copy-source.xml") bytes of output"
  # Each run starts with the disk caught up, as in bench/export.sh.
  hyperfine --prepare sync --warmup 1 --runs "${RUNS:-5}" --style basic \
    --command-name "educa-export.exe under Wine (32-bit)" "$wine build-windows/bin/educa-export.exe $arguments $work/out-windows.xml" \
    --command-name "educa-export.exe under Wine (64-bit)" "$wine build-windows64/bin/educa-export.exe $arguments $work/out-windows64.xml" \
    --command-name "educa-export (Linux)" "build/bin/educa-export $arguments $work/out-linux.xml" \
    --command-name "cp" "cp $work/copy-source.xml $work/out-cp.xml"
  /usr/bin/time -v -o "$work/time.txt" "$wine" build-windows/bin/educa-export.exe $arguments "$work/out-windows.xml" \
    2>/dev/null
  echo "peak memory, educa-export.exe (32-bit) under Wine: $(awk -F': ' '/Maximum resident set size/ { printf "%.1f MB", $2 * 1024 / 1e6 }' "$work/time.txt")"
  rm -f "$work"/*.xml
done
echo
hyperfine --warmup 1 --runs "${RUNS:-5}" --style basic \
  --command-name "Wine starting a program that does nothing (cmd /c exit)" "$wine cmd /c exit"

# Start-up: from starting the program to its window being viewable on the X server.
cp build-windows/bin/TransVeloraEDUCA.exe "$work/"
cat > "$work/standalone.sh" <<SCRIPT
#!/usr/bin/env bash
"$wine" "$work/TransVeloraEDUCA.exe" &
pid=\$!
until xdotool search --onlyvisible --name '^Exportar datos horarios' >/dev/null 2>&1; do
  kill -0 \$pid 2>/dev/null || { echo "the program ended early" >&2; exit 1; }
  sleep 0.005
done
kill \$pid
wait \$pid 2>/dev/null || true
SCRIPT
chmod +x "$work/standalone.sh"
echo
hyperfine --warmup 1 --runs "${RUNS:-10}" --style basic \
  --command-name "TransVeloraEDUCA.exe under Wine: start to window on screen (upper bound: includes the polling)" \
  "$work/standalone.sh"
