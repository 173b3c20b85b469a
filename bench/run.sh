#!/usr/bin/env bash
# Throughput and memory benchmark of the verification engine (through
# qv-verify) against the openssl tool, coreutils and OpenSSL's own in-memory
# limit. Builds qv-verify first when needed. Not part of the tests.
#
# usage: bench/run.sh            (about five minutes on a quiet 2-core machine)
# environment: QV_BUILD_DIR  build tree to use (default: build/ in the repository)
#              QV_BENCH_RUNS timed runs per tool and algorithm (default 7, at least 5)
#              QV_BENCH_DIR  folder for the 1 GiB and 10 GiB test files (default: a new one under /var/tmp)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QV_BUILD_DIR:-$root/build}

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target qv-verify -j2 >/dev/null
cc -O2 -Wall -Wextra -o "$build/bench-peak-rss" "$root/bench/peak_rss.c"

exec python3 "$root/bench/bench.py" "$build/qv-verify" "$build/bench-peak-rss"
