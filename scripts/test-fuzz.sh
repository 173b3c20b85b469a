#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (or the folder
# given), fuzzes each one for a bounded time starting from a copy of its
# committed seeds, then replays every committed regression case. A crash,
# a sanitizer report, a broken oracle, a time-out or running out of memory
# fails the script. Nothing is ever written into the source tree: new inputs
# and crash files stay in a temporary folder; a crasher is printed in base64
# so that it can be committed under fuzz/regressions/<target>/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-fuzz}"
seconds_each=20
targets=(fuzz_load_obj fuzz_hash_text fuzz_checksum_list fuzz_verify_signature fuzz_minisign fuzz_openpgp)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUORVANTA_FUZZ=ON -DQUORVANTA_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=()

for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  cp -R "$root/fuzz/corpus/$t/." "$work/$t/corpus/"
  # Run from the scratch folder: libFuzzer may drop files in its working directory.
  if (cd "$work/$t" && "$build/$t" -max_total_time="$seconds_each" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="$work/$t/artifacts/" -print_final_stats=1 corpus >log 2>&1); then
    echo "$t: $(grep -E '^stat::number_of_executed_units' "$work/$t/log" | awk '{print $2}') inputs in ${seconds_each} s, no failure"
  else
    echo "$t: FAILED; the end of its log:"
    tail -n 60 "$work/$t/log"
    for a in "$work/$t/artifacts"/*; do
      [ -f "$a" ] || continue
      echo "--- $(basename "$a") (base64), for fuzz/regressions/$t/:"
      base64 "$a"
    done
    failed+=("$t")
  fi
done

for t in "${targets[@]}"; do
  dir="$root/fuzz/regressions/$t"
  [ -d "$dir" ] || continue
  cases=("$dir"/*)
  [ -f "${cases[0]}" ] || continue
  if (cd "$work" && "$build/$t" -rss_limit_mb=2048 -timeout=10 "${cases[@]}" >"$work/$t.replay" 2>&1); then
    echo "$t: ${#cases[@]} regression case(s) pass"
  else
    echo "$t: a regression case FAILED:"
    tail -n 60 "$work/$t.replay"
    failed+=("$t (regressions)")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
