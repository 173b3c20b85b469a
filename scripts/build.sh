#!/usr/bin/env bash
# Configures and builds Quorvanta into build/: every target, or only the
# targets named (with what they need), e.g. scripts/build.sh quorvanta.
# The configuration is the same either way, so a build of some targets and a
# later build of all of them share one folder and nothing is built twice.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
