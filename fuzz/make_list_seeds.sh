#!/usr/bin/env bash
# Writes seeds for fuzz_checksum_list into the folder given (the committed
# ones: fuzz/corpus/fuzz_checksum_list/), from the checksum lists in
# tests/fixtures/lists/ (made by the tools themselves through
# tools/make_list_fixtures.sh): each list with a.iso as the file, and the
# lists named for another file with that one.
# Seed layout: see the top of fuzz_checksum_list.cpp.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$1"
mkdir -p "$out"
/usr/bin/python3 - "$root/tests/fixtures/lists" "$out" <<'PY'
import pathlib, sys

lists, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
data = {p.name for p in lists.iterdir() if p.name.endswith((".iso", ".tar.gz"))}
for path in sorted(lists.iterdir()):
    if path.name in data:
        continue
    files = [n for n in data if path.name.startswith(n + ".")] or ["a.iso"]
    name, list_name = files[0].encode(), path.name.encode()
    seed = bytes([len(name)]) + name + bytes([len(list_name)]) + list_name + path.read_bytes()
    (out / path.name.replace(".", "-")).write_bytes(seed)
PY
