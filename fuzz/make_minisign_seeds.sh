#!/usr/bin/env bash
# Writes seeds for fuzz_minisign into the folder given (the committed ones:
# fuzz/corpus/fuzz_minisign/), from the minisign and signify fixtures in
# tests/fixtures/known_answers/ (made by the tools themselves through
# tools/make_minisign_fixtures.py): each folder's key with its valid
# signature, with another key's, and with each forgery.
# Seed layout: see the top of fuzz_minisign.cpp.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$1"
mkdir -p "$out"
/usr/bin/python3 - "$root/tests/fixtures/known_answers" "$out" <<'PY'
import pathlib, sys

fixtures, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
for folder in ("minisign", "minisign-legacy", "signify"):
    key = (fixtures / folder / "public.pub").read_bytes()
    for sig in sorted((fixtures / folder).glob("*.sig")):
        (out / f"{folder}-{sig.stem}").write_bytes(len(key).to_bytes(2, "big") + key + sig.read_bytes())
PY
