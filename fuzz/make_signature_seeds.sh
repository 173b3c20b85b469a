#!/usr/bin/env bash
# Writes seeds for fuzz_verify_signature into the folder given: for an RSA,
# an EC (P-256) and an Ed25519 key, the public key and a signature over the
# fuzzer's fixed data, plus a wrong signature for each. The private keys live
# in a temporary folder only and are gone when this ends.
# Seed layout: key length as two big-endian bytes, the PEM key, the signature.
set -euo pipefail
out="$1"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# Must equal kSignedData in fuzz_verify_signature.cpp.
printf 'Quorvanta signed data for fuzzing.\n' > "$tmp/data"

seed() {  # name pubkey signature
  python3 - "$out/$1" "$2" "$3" <<'PY'
import sys
out, key, sig = sys.argv[1:]
k = open(key, 'rb').read()
s = open(sig, 'rb').read()
open(out, 'wb').write(len(k).to_bytes(2, 'big') + k + s)
PY
}

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out "$tmp/rsa.key" 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$tmp/ec.key"
openssl genpkey -algorithm ED25519 -out "$tmp/ed25519.key"
for k in rsa ec ed25519; do
  openssl pkey -in "$tmp/$k.key" -pubout -out "$tmp/$k.pub"
done
# RSA and EC keys sign a SHA-256 digest by default; Ed25519 signs the data itself.
openssl dgst -sha256 -sign "$tmp/rsa.key" -out "$tmp/rsa.sig" "$tmp/data"
openssl dgst -sha256 -sign "$tmp/ec.key" -out "$tmp/ec.sig" "$tmp/data"
openssl pkeyutl -sign -rawin -inkey "$tmp/ed25519.key" -in "$tmp/data" -out "$tmp/ed25519.sig"
printf 'Quorvanta signed data for fuzzing!\n' > "$tmp/other"
openssl dgst -sha256 -sign "$tmp/rsa.key" -out "$tmp/rsa.bad" "$tmp/other"
openssl dgst -sha256 -sign "$tmp/ec.key" -out "$tmp/ec.bad" "$tmp/other"
openssl pkeyutl -sign -rawin -inkey "$tmp/ed25519.key" -in "$tmp/other" -out "$tmp/ed25519.bad"
for k in rsa ec ed25519; do
  seed "$k-valid" "$tmp/$k.pub" "$tmp/$k.sig"
  seed "$k-other-data" "$tmp/$k.pub" "$tmp/$k.bad"
done
# A key the engine cannot read, and one that cannot sign at all.
printf 'not a key\n' > "$tmp/junk.pub"
seed "junk-key" "$tmp/junk.pub" "$tmp/rsa.sig"
openssl genpkey -algorithm X25519 -out "$tmp/x25519.key"
openssl pkey -in "$tmp/x25519.key" -pubout -out "$tmp/x25519.pub"
seed "x25519-key" "$tmp/x25519.pub" "$tmp/ed25519.sig"
