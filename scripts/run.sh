#!/usr/bin/env bash
# Installs what is missing of what building and running need (not the test
# tools), builds the program (and only what it needs: no tests, fuzzers or
# qv-verify), and starts Quorvanta from the folder that
# holds shaders/ and assets/. Without a display it runs the program on a
# virtual X server, saves a screenshot of the first frames and closes it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" --run
"$root/scripts/build.sh" quorvanta
cd "$root"

if [ -n "${DISPLAY:-}" ]; then
  exec "$root/build/quorvanta"
fi

# Xvfb picks a free display number itself and writes it to the file.
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$number_file"' EXIT
for _ in $(seq 100); do [ -s "$number_file" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$number_file")"

"$root/build/quorvanta" &
program=$!
window=$(xdotool search --sync --name 'Quorvanta' | head -n 1)
sleep 2  # the first frames
shot="$root/build/screenshot.png"
import -window "$window" -depth 8 "$shot"
echo "No display: the program ran on a virtual X server; its window is saved in $shot"
kill -TERM "$program"  # SDL turns this into a quit request
wait "$program"
