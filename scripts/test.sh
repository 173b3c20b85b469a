#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
# Tests that need a display start their own X server; the rest run headless.
unset DISPLAY
ctest --test-dir "$root/build" --output-on-failure -j2
