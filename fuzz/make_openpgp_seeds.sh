#!/usr/bin/env bash
# Writes seeds for fuzz_openpgp into the folder given (the committed ones:
# fuzz/corpus/fuzz_openpgp/), from the OpenPGP fixtures in
# tests/fixtures/known_answers/openpgp/ (made by GnuPG and Sequoia through
# tools/make_openpgp_fixtures.py): pairs that verify, forgeries, another
# key's signature, and damaged files, each over the data it was made for;
# signatures whose uncovered key ID was rewritten (alone, and twenty of them
# against a KEYS file, each tried under every key), two armor blocks, six
# signers, the family's files that are no detached signature, and
# cleartext-signed lists (tests/fixtures/signed_lists/).
# Seed layout: see the top of fuzz_openpgp.cpp.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$1"
mkdir -p "$out"
/usr/bin/python3 - "$root/tests/fixtures/known_answers/openpgp" "$out" <<'PY'
import pathlib, sys

folder, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
seeds = [
    ("rsa.asc", "data-rsa.sig", "../data.txt"),
    ("rsa.gpg", "data-rsa.asc", "../data.txt"),
    ("ed25519.asc", "empty-ed25519.sig", "../empty.txt"),
    ("p256.asc", "data-p256.sig", "../data.txt"),
    ("sq.asc", "data-sq.asc", "../data.txt"),
    ("certsub.asc", "data-certsub.sig", "../data.txt"),
    ("certsub-badbinding.asc", "data-certsub.sig", "../data.txt"),
    ("keyring.gpg", "multi.sig", "../data.txt"),
    ("keyring.gpg", "good-and-flipped.sig", "../data.txt"),
    ("ed25519.asc", "text-mode.sig", "text-crlf.txt"),
    ("expired-before.asc", "data-expired-before.sig", "../data.txt"),
    ("revoked.asc", "data-revoked.sig", "../data.txt"),
    ("rsa.asc", "data-sha1.sig", "../data.txt"),
    ("rsa.asc", "truncated.asc", "../data.txt"),
    ("rsa-truncated.asc", "data-rsa.sig", "../data.txt"),
    ("KEYS", "reissued-ed25519.sig", "../data.txt"),
    ("rsa-gnupg1.gpg", "reissued-gnupg1.sig", "../data.txt"),
    ("rsa-gnupg1.gpg", "reissued-gnupg1-v3.sig", "../data.txt"),
    ("rsa.asc", "two-blocks-good-bad.asc", "../data.txt"),
    ("rsa.asc", "two-blocks-other-good.asc", "../data.txt"),
    ("KEYS", "six-signers.asc", "../data.txt"),
    ("rsa-bom.asc", "data-rsa-message.asc", "../data.txt"),
    ("encsub.asc", "data-encsub.sig", "../data.txt"),
    ("revsub.asc", "data-revsub.sig", "../data.txt"),
    ("rsa.asc", "clearsigned.asc", "../data.txt"),
    ("rsa.asc", "inline-signed.asc", "../data.txt"),
    ("rsa-secret.asc", "data-rsa.sig", "../data.txt"),
]


def write(name, k, s, data):
    seed = len(k).to_bytes(2, "big") + k + len(s).to_bytes(2, "big") + s + data
    (out / name.replace(".", "_")).write_bytes(seed)


for key, signature, data in seeds:
    write(f"{key}-{signature}", (folder / key).read_bytes(), (folder / signature).read_bytes(),
          (folder / data).read_bytes())
# Cleartext-signed checksum lists and Debian's InRelease, made by gpg
# (tools/make_signed_list_fixtures.sh), with no data of their own.
lists = folder / "../../signed_lists"
for key, message in [("release.asc", "SHASUMS256.txt.asc"), ("release.asc", "SHASUMS256-crlf.txt.asc"),
                     ("release.asc", "SHASUMS256-changed.txt.asc"), ("other.asc", "InRelease")]:
    write(f"{key}-{message}", (lists / key).read_bytes(), (lists / message).read_bytes(), b"")
# Many signatures that name their key by an uncovered key ID alone.
write("KEYS-reissued-gnupg1_sig-x20", (folder / "KEYS").read_bytes(),
      (folder / "reissued-gnupg1.sig").read_bytes() * 20, (folder / "../data.txt").read_bytes())
PY
