#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Everything, the Windows stage's packages included, before any test runs:
# test_install_deps checks the programs of both lists.
"$root/scripts/install-windows-deps.sh"
"$root/scripts/build.sh"
# Tests that need a display start their own X server; the rest run headless.
unset DISPLAY
# A tree configured without GoogleTest has no tests: that is a failure here.
ctest --test-dir "$root/build" --output-on-failure --no-tests=error -j2
# The Windows package, cross-built with mingw-w64 and tested under wine.
"$root/scripts/test-windows.sh"
# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer,
# then a bounded fuzzing run of the units that read untrusted bytes.
"$root/scripts/test-sanitizers.sh"
"$root/scripts/test-fuzz.sh"
