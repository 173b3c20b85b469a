#!/usr/bin/env bash
# Writes seeds for fuzz_verify_signature into the folder given (the committed
# ones: fuzz/corpus/fuzz_verify_signature/). They are built from the
# known-answer fixtures (tests/fixtures/known_answers/, made without OpenSSL
# by tools/make_known_answers.py), so this signs nothing: for each key type,
# its valid signature with the key as PEM text and as DER, its signature of
# the empty message, and a forgery; plus a key OpenSSL cannot read and one
# that cannot verify (X25519).
# Seed layout: see the top of fuzz_verify_signature.cpp.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$1"
mkdir -p "$out"
/usr/bin/python3 - "$root/tests/fixtures/known_answers" "$out" <<'PY'
import base64, os, pathlib, sys

fixtures, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])

def part(b):
    return len(b).to_bytes(2, "big") + b

def seed(name, key, data, sig, der=False):
    (out / name).write_bytes(bytes([1 if der else 0]) + part(key) + part(data) + sig)

def der_of(pem):
    lines = pem.decode().strip().splitlines()
    return base64.b64decode("".join(lines[1:-1]))

data = (fixtures / "data.txt").read_bytes()
for folder in sorted(p for p in fixtures.iterdir() if p.is_dir()):
    t = folder.name
    key = (folder / "public.pem").read_bytes()
    sig = (folder / "data.sig").read_bytes()
    seed(t + "-pem-valid", key, data, sig)
    seed(t + "-der-valid", der_of(key), data, sig, der=True)
    seed(t + "-der-empty-message", der_of(key), b"", (folder / "empty.sig").read_bytes(), der=True)
    seed(t + "-der-truncated", der_of(key), data, (folder / "truncated.sig").read_bytes(), der=True)

rsa_sig = (fixtures / "rsa-pkcs1" / "data.sig").read_bytes()
seed("junk-key", b"not a key\n", data, rsa_sig)
# An X25519 key: any 32 bytes are one. Such a key cannot verify anything.
x25519 = bytes.fromhex("302a300506032b656e032100") + os.urandom(32)
seed("x25519-key", x25519, data, (fixtures / "ed25519" / "data.sig").read_bytes(), der=True)
PY
