#!/usr/bin/env bash
# qv-verify's three forms and its usage error, with an Ed25519 signature made
# by the openssl tool (pkeyutl -rawin signs the message itself, as EdDSA needs).
# usage: test_qv_verify.sh PATH_TO_QV_VERIFY FIXTURES_FOLDER
set -u

qv=$1
fixtures=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

# expect NAME WANTED_OUTPUT WANTED_STATUS COMMAND...
expect() {
    local name=$1 want_out=$2 want_rc=$3
    shift 3
    local out rc
    out=$("$@" 2>"$dir/stderr")
    rc=$?
    if [ "$out" != "$want_out" ] || [ "$rc" -ne "$want_rc" ]; then
        echo "FAIL $name: got [$out] status $rc, wanted [$want_out] status $want_rc"
        failures=$((failures + 1))
    fi
}

printf 'abc' >"$dir/abc"
abc_sha256=ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad
abc_sha256_upper=$(printf '%s' "$abc_sha256" | tr a-f A-F)

expect "hash" "$abc_sha256" 0 "$qv" hash SHA256 "$dir/abc"
expect "hash, lower-case name" "$abc_sha256" 0 "$qv" hash sha256 "$dir/abc"
# An unknown ALGO is a usage error that names the four, never a verdict on the file.
for form in "hash NOSUCH $dir/abc" "hash SHA-256 $dir/abc" "check $dir/abc $abc_sha256 SHA224"; do
    # shellcheck disable=SC2086
    expect "$form" "" 64 "$qv" $form
    if ! grep -q '^usage: qv-verify' "$dir/stderr" || ! grep -q 'MD5 SHA1 SHA256 SHA512$' "$dir/stderr"; then
        echo "FAIL $form: no usage naming the four digests on standard error"
        failures=$((failures + 1))
    fi
done

# A comparison prints the computed digest on a second line.
expect "check, match" "0 Hash matches. File integrity verified.
$abc_sha256" 0 "$qv" check "$dir/abc" "$abc_sha256_upper" SHA256
expect "check, mismatch" "1 Hash mismatch. File may have been modified.
$abc_sha256" 1 "$qv" check "$dir/abc" "${abc_sha256%?}0" SHA256
expect "check, sha256sum line" "0 Hash matches. File integrity verified.
$abc_sha256" 0 "$qv" check "$dir/abc" "$(cd "$dir" && sha256sum abc) " SHA256
# Text that is no digest of ALGO's length: its own status, one line, never a mismatch.
expect "check, empty" "5 Enter the expected hash first." 5 "$qv" check "$dir/abc" "" SHA256
expect "check, SHA-1 length" "5 Length does not match selected algorithm" 5 \
    "$qv" check "$dir/abc" "${abc_sha256:0:40}" SHA256
expect "check, not hexadecimal" "5 Hash must be hexadecimal" 5 "$qv" check "$dir/abc" "0x${abc_sha256}" SHA256

openssl genpkey -algorithm ed25519 -out "$dir/key.pem" 2>/dev/null &&
    openssl pkey -in "$dir/key.pem" -pubout -out "$dir/pub.pem" &&
    head -c 3000000 /dev/zero >"$dir/data" &&
    openssl pkeyutl -sign -rawin -inkey "$dir/key.pem" -in "$dir/data" -out "$dir/data.sig" ||
    { echo "FAIL: openssl could not make the Ed25519 fixture"; exit 1; }
expect "sig, valid" "0 Signature valid. File is authentic." 0 "$qv" sig "$dir/data" "$dir/data.sig" "$dir/pub.pem"
printf 'x' | dd of="$dir/data" bs=1 seek=1500000 conv=notrunc status=none
expect "sig, tampered" "2 Signature invalid. File may have been tampered with." 2 \
    "$qv" sig "$dir/data" "$dir/data.sig" "$dir/pub.pem"
expect "sig, missing data" "3 Failed to read file." 3 "$qv" sig "$dir/missing" "$dir/data.sig" "$dir/pub.pem"

# minisign's verdicts name the signer on a second line: the key number as
# minisign printed it when it made the key, and the trusted comment.
minisign="$fixtures/minisign"
number=$(sed -n '1s/^untrusted comment: minisign public key //p' "$minisign/public.pub")
expect "sig, minisign" "0 Signature valid. File is authentic.
Key number $number, trusted comment: file:data.txt for Quorvanta's tests" 0 \
    "$qv" sig "$fixtures/data.txt" "$minisign/data.sig" "$minisign/public.pub"
expect "sig, minisign tampered" "2 Signature invalid. File may have been tampered with.
Key number $number" 2 "$qv" sig "$fixtures/data-bitflip.txt" "$minisign/data.sig" "$minisign/public.pub"
other=$(sed -n '1s/^untrusted comment: minisign public key //p' "$minisign/other-public.pub")
expect "sig, minisign by another key" "8 Signed by another key (key number $other). Choose that signer's public key." 8 \
    "$qv" sig "$fixtures/data.txt" "$minisign/other-key.sig" "$minisign/public.pub"

# OpenPGP's verdicts name the key that signed: its fingerprint in gpg's
# groups and its user ID, as gpg printed them when the fixtures were made.
# The library's own log lines never reach standard error.
openpgp="$fixtures/openpgp"
signer() {  # SIGFILE KEYFILE: "Key fingerprint ..., user ID: ..." from signers.txt
    local sig key data fingerprint uid grouped i
    while IFS=$'\t' read -r sig key data fingerprint uid; do
        [ "$sig" = "$1" ] && [ "$key" = "$2" ] || continue
        grouped=""
        for ((i = 0; i < 40; i += 4)); do
            [ "$i" -eq 0 ] || grouped+=" "
            [ "$i" -eq 20 ] && grouped+=" "
            grouped+="${fingerprint:i:4}"
        done
        echo "Key fingerprint $grouped, user ID: $uid"
        return
    done <"$openpgp/signers.txt"
}
expect "sig, OpenPGP" "0 Signature valid. File is authentic.
$(signer data-rsa.asc rsa.gpg)" 0 "$qv" sig "$fixtures/data.txt" "$openpgp/data-rsa.asc" "$openpgp/rsa.gpg"
expect "sig, OpenPGP revoked key" "12 Signed by a revoked key: its owner has withdrawn it.
$(signer data-revoked.sig revoked.asc)" 12 "$qv" sig "$fixtures/data.txt" "$openpgp/data-revoked.sig" "$openpgp/revoked.asc"
expect "sig, OpenPGP by another key" \
    "8 Signed by another key ($(signer data-rsa.sig rsa.asc | sed 's/^Key f/f/; s/, user ID: .*//')). Choose that signer's public key." 8 \
    "$qv" sig "$fixtures/data.txt" "$openpgp/data-rsa.sig" "$openpgp/ed25519.asc"
if [ -s "$dir/stderr" ]; then
    echo "FAIL sig, OpenPGP: standard error holds: $(cat "$dir/stderr")"
    failures=$((failures + 1))
fi

# Each file is checked on what it is when opened, and read as it is: no wait
# on a FIFO, no key file over 1 MiB, and files that misreport their size
# (/proc reports 0, /sys a whole page) judged on the bytes they hold.
mkfifo "$dir/fifo"
truncate -s 1048577 "$dir/big.pem"
expect "check, FIFO" "3 Failed to read file." 3 "$qv" check "$dir/fifo" "$abc_sha256" SHA256
expect "sig, FIFO data" "3 Failed to read file." 3 "$qv" sig "$dir/fifo" "$dir/data.sig" "$dir/pub.pem"
expect "sig, FIFO key" "3 Failed to open public key file." 3 "$qv" sig "$dir/abc" "$dir/data.sig" "$dir/fifo"
expect "sig, key over 1 MiB" "3 Failed to open public key file." 3 "$qv" sig "$dir/abc" "$dir/data.sig" "$dir/big.pem"
for held in /proc/version /sys/kernel/mm/transparent_hugepage/enabled; do
    if [ ! -r "$held" ]; then
        # Skipped where it is missing, except where CI=true, which runs every
        # case (the rule of tests/support/skip.h).
        if [ "${CI:-}" = true ]; then
            echo "FAIL sig, bytes of $held: not readable here, and CI=true runs every case"
            failures=$((failures + 1))
        fi
        continue
    fi
    cat "$held" >"$dir/held"
    openssl pkeyutl -sign -rawin -inkey "$dir/key.pem" -in "$dir/held" -out "$dir/held.sig"
    expect "sig, bytes of $held" "0 Signature valid. File is authentic." 0 "$qv" sig "$held" "$dir/held.sig" "$dir/pub.pem"
done

# Started with its standard streams closed, as `qv-verify ... >&- 2>&-`, it
# still judges the file itself, and its status says so: a file it opens
# must never take a stream's number (the OpenPGP check quiets standard error).
for closed in ">&- 2>&-" "<&- >&- 2>&-"; do
    for form in "check $dir/abc $abc_sha256 SHA256" \
        "sig $fixtures/data.txt $openpgp/data-rsa.asc $openpgp/rsa.gpg" \
        "sig $fixtures/data.txt $minisign/data.sig $minisign/public.pub"; do
        # shellcheck disable=SC2086
        eval '"$qv" $form' "$closed"
        rc=$?
        if [ "$rc" -ne 0 ]; then
            echo "FAIL $form with $closed: status $rc, wanted 0"
            failures=$((failures + 1))
        fi
    done
done

expect "usage" "" 64 "$qv" check "$dir/abc" "$abc_sha256"
if ! grep -q '^usage: qv-verify' "$dir/stderr"; then
    echo "FAIL usage: no usage line on standard error"
    failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "qv-verify: all checks passed"
