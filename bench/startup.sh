#!/usr/bin/env bash
# Window start-up time: from starting the program to its window being on screen, standalone
# and docked into a host window. Prints figures; asserts nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh hyperfine
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j2 --target TransVeloraEDUCA plenhora_host >/dev/null

if [ -z "${DISPLAY:-}" ]; then
  source scripts/xvfb.sh
  start_virtual_display
fi
export QT_QPA_PLATFORM=xcb
runs=${RUNS:-20}

folder=$(mktemp -d)
trap 'rm -rf "$folder"; [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null; true' EXIT
cp build/bin/TransVeloraEDUCA "$folder/"
program="$folder/TransVeloraEDUCA"

# Standalone: launch, ask the X server until the window is viewable, end the program.
cat > "$folder/standalone.sh" <<SCRIPT
#!/usr/bin/env bash
"$program" 2>"$folder/stderr" &
pid=\$!
until xdotool search --onlyvisible --name '^Exportar datos horarios' >/dev/null; do
  kill -0 \$pid 2>/dev/null || { echo "the program ended early:" >&2; cat "$folder/stderr" >&2; exit 1; }
  sleep 0.002
done
kill \$pid
wait \$pid 2>/dev/null || true
SCRIPT
chmod +x "$folder/standalone.sh"
hyperfine --warmup 3 --runs "$runs" --style basic \
  --command-name "standalone: start to window on screen (upper bound: includes the polling)" \
  "$folder/standalone.sh"

# Docked: the stand-in host times from its fork to our window viewable inside its own,
# polling every millisecond, then destroys its window, which ends the program.
echo
echo "docked: start to window viewable inside the host, $runs runs (ms)"
for _ in $(seq "$runs"); do
  build/tests/plenhora_host "$program" ver --destroy-after-dock 2>/dev/null | awk '$1 == "docked" { print $8 }'
done | sort -n | awk '{ v[NR] = $1; s += $1 }
  END { printf "  mean %.1f  median %.1f  min %.1f  max %.1f\n", s / NR, v[int((NR + 1) / 2)], v[1], v[NR] }'
