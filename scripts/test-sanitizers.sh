#!/usr/bin/env bash
# Builds the program and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (or the folder given) and runs
# the whole suite there. Any sanitizer report aborts the process that made it,
# so it fails the test that ran that process, and with it this script.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-asan}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANTA_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

# abort_on_error: an exit status of 1 could pass for a failure a test expects;
# an abort cannot.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"

# Tests that need a display start their own X server; the rest run headless.
unset DISPLAY
ctest --test-dir "$build" --output-on-failure -j2
