# Sourced by the scripts that need a display: when none is set, starts a virtual X server for
# this shell and stops it when the shell exits.
start_virtual_display() {
  local log
  log=$(mktemp)
  # -displayfd picks a free display number and writes it when the server is ready.
  exec 9< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>"$log")
  XVFB_PID=$!
  local number
  if ! read -r -t 20 number <&9; then
    echo "No se pudo arrancar Xvfb:" >&2
    cat "$log" >&2
    kill "$XVFB_PID" 2>/dev/null || true
    rm -f "$log"
    return 1
  fi
  export DISPLAY=":$number"
  trap 'kill "$XVFB_PID" 2>/dev/null || true' EXIT
  rm -f "$log"
}
