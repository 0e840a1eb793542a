#!/usr/bin/env bash
# Runs one program on an X display of its own: a fresh Xvfb (1600x1200, 24
# bits) on a free display number, stopped when the program ends. Each test
# program gets its own server, so ctest may run them side by side.
set -euo pipefail

numero=$(mktemp)
Xvfb -displayfd 3 -screen 0 1600x1200x24 -dpi 96 -nolisten tcp 3>"$numero" 2>/dev/null &
server=$!
finisci() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -f "$numero"
}
trap finisci EXIT

# The server writes its display number once it accepts clients.
for _ in $(seq 1 200); do
  [ -s "$numero" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.05
done
[ -s "$numero" ] || { echo "Xvfb gave no display number" >&2; exit 1; }

export DISPLAY=":$(tr -d '[:space:]' <"$numero")"
export QT_QPA_PLATFORM=xcb
set +e
"$@"
rc=$?
set -e
exit $rc
