#!/usr/bin/env bash
# Builds the Windows package and installer (scripts/build-windows.sh) and runs
# their tests: the import list, the unit tests marked WINE under wine, and
# the installer and the program it installs under wine on private X servers.
# Usage: scripts/test-windows.sh [build folder, default build-windows]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-windows}"

"$root/scripts/build-windows.sh" "$build" >/dev/null

# The unit tests share the build tree's own prefix; it ends with this script.
cleanup() {
  WINEPREFIX="$build/wineprefix" wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
unset DISPLAY
# Made once before the tests start: test programs started side by side must
# not each set up the same new prefix.
WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot --init >/dev/null 2>&1
WINEPREFIX="$build/wineprefix" wineserver -w
ctest --test-dir "$build" --output-on-failure -j2
