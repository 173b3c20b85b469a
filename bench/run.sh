#!/usr/bin/env bash
# Benchmarks, not part of the tests:
#   throughput  the verification engine (through qv-verify) against the openssl
#               tool, coreutils and OpenSSL's own in-memory limit, and its
#               memory (about five minutes on a quiet 2-core machine)
#   signatures  qv-verify sig against the signers' own tools: OpenPGP
#               signatures (SHA-256 and SHA-512) against gpgv and sq verify,
#               beside qv-verify's own digest of the same file, and minisign's
#               prehashed form against minisign -V; a tool that is missing
#               loses its row (apt-get install gnupg gpgv sq minisign); kept
#               apart so that throughput stays short (about ten minutes)
#   startup     the program's start-up to its first presented frame against
#               the bare window, bench/bare_window.cpp (under a minute)
#   progress    the engine's digests with the program's progress against the
#               same build without it and openssl dgst (a few minutes)
#   idle        the CPU an untouched window uses on a private Xvfb with
#               software rendering, with no file and with the icon turning
#               (under a minute)
#   lists       qv-verify list against qv-verify check: what reading a
#               checksum list adds to the digest of a 1 GiB file and of an
#               empty one, for a list of 39 lines (with and without its
#               detached OpenPGP signature checked) and one of 16 MiB (about
#               two minutes)
#   shrink      the time from a shrink of a 1 GiB file under an Ed25519 check
#               to its answer, quiet and with a busy loop per core beside it
#               (a few minutes)
# Builds what each part needs first.
#
# usage: bench/run.sh [throughput|lists|startup|progress|idle|signatures|shrink]
#        (throughput, lists and startup when none is named)
# environment: QV_BUILD_DIR  build tree to use (default: build/ in the repository)
#              QV_BENCH_RUNS timed runs per command (default 7, at least 5)
#              QV_BENCH_DIR  folder for the 1 GiB and 10 GiB test files (default: a new one under /var/tmp)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QV_BUILD_DIR:-$root/build}
part=${1:-all}
case "$part" in
  all | throughput | lists | startup | progress | idle | signatures | shrink) ;;
  *) echo "usage: bench/run.sh [throughput|lists|startup|progress|idle|signatures|shrink]" >&2; exit 64 ;;
esac

cmake -S "$root" -B "$build" >/dev/null

if [ "$part" = progress ]; then
  cmake --build "$build" --target qv-bench-progress -j2 >/dev/null
  python3 "$root/bench/progress.py" "$build/qv-bench-progress"
  exit 0
fi
if [ "$part" = signatures ]; then
  cmake --build "$build" --target qv-verify -j2 >/dev/null
  python3 "$root/bench/signatures.py" "$build/qv-verify"
  exit 0
fi
if [ "$part" = shrink ]; then
  cmake --build "$build" --target qv-verify -j2 >/dev/null
  python3 "$root/bench/shrink.py" "$build/qv-verify"
  exit 0
fi
if [ "$part" = idle ]; then
  cmake --build "$build" --target quorvanta -j2 >/dev/null
  # The X session helpers need Debian's python3-xlib.
  /usr/bin/python3 "$root/bench/idle.py" "$build/quorvanta"
  exit 0
fi

if [ "$part" = all ] || [ "$part" = throughput ]; then
  cmake --build "$build" --target qv-verify -j2 >/dev/null
  cc -O2 -Wall -Wextra -o "$build/bench-peak-rss" "$root/bench/peak_rss.c"
  python3 "$root/bench/bench.py" "$build/qv-verify" "$build/bench-peak-rss"
fi
if [ "$part" = all ] || [ "$part" = lists ]; then
  [ "$part" = lists ] || echo
  cmake --build "$build" --target qv-verify -j2 >/dev/null
  python3 "$root/bench/lists.py" "$build/qv-verify"
fi

if [ "$part" = all ] || [ "$part" = startup ]; then
  [ "$part" = startup ] || echo
  cmake --build "$build" --target quorvanta qv-bare-window -j2 >/dev/null
  # shellcheck disable=SC2046  # pkg-config's flags are separate words
  cc -O2 -Wall -Wextra -shared -fPIC -o "$build/bench-first-frame.so" "$root/bench/first_frame.c" \
    $(pkg-config --cflags --libs sdl2 x11) -ldl
  # The X session helper needs Debian's python3-xlib.
  /usr/bin/python3 "$root/bench/startup.py" "$build/quorvanta" "$build/qv-bare-window" "$build/bench-first-frame.so"
fi
