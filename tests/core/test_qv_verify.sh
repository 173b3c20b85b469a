#!/usr/bin/env bash
# qv-verify's four forms, its help and its usage errors, with an Ed25519
# signature made by the openssl tool (pkeyutl -rawin signs the message itself,
# as EdDSA needs) and the checksum lists of tests/fixtures/lists. Standard
# output carries the answer; every failure says why on standard error.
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

# expect_stderr NAME WANTED: what the last expect's command wrote on standard error.
expect_stderr() {
    local got
    got=$(cat "$dir/stderr")
    if [ "$got" != "$2" ]; then
        echo "FAIL $1: standard error holds [$got], wanted [$2]"
        failures=$((failures + 1))
    fi
}

printf 'abc' >"$dir/abc"
abc_sha256=ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad
abc_sha256_upper=$(printf '%s' "$abc_sha256" | tr a-f A-F)

expect "hash" "$abc_sha256" 0 "$qv" hash SHA256 "$dir/abc"
expect_stderr "hash" ""
expect "hash, lower-case name" "$abc_sha256" 0 "$qv" hash sha256 "$dir/abc"

# The usage asked for goes to standard output, and is no failure.
expect "--help" "$("$qv" -h)" 0 "$qv" --help
expect_stderr "--help" ""
if ! "$qv" --help | grep -q '^usage: qv-verify' || ! "$qv" --help | grep -q '^Exit status'; then
    echo "FAIL --help: no usage with the exit statuses on standard output"
    failures=$((failures + 1))
fi

# A file that cannot be read: nothing on standard output but the status, and
# the file and why on standard error.
for form in hash check; do
    if [ "$form" = hash ]; then
        args=(hash SHA256) want_out="" want_rc=1
    else
        args=(check) want_out="3 Failed to read file." want_rc=3
    fi
    for target in missing folder; do
        if [ "$target" = missing ]; then path="$dir/missing" reason="no such file"; else path="$dir" reason="is a folder"; fi
        if [ "$form" = hash ]; then
            expect "$form, $target" "$want_out" "$want_rc" "$qv" "${args[@]}" "$path"
        else
            expect "$form, $target" "$want_out" "$want_rc" "$qv" "${args[@]}" "$path" "$abc_sha256" SHA256
        fi
        expect_stderr "$form, $target" "qv-verify: $path: $reason"
    done
done
expect "no command" "" 64 "$qv"
if ! head -n 1 "$dir/stderr" | grep -qx 'qv-verify: no command given'; then
    echo "FAIL no command: no reason before the usage"
    failures=$((failures + 1))
fi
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
expect_stderr "check, empty" "qv-verify: Paste the digest the publisher gives beside the download, then verify."
expect "check, SHA-1 length" "5 Length does not match selected algorithm" 5 \
    "$qv" check "$dir/abc" "${abc_sha256:0:40}" SHA256
expect "check, not hexadecimal" "5 Hash must be hexadecimal" 5 "$qv" check "$dir/abc" "0x${abc_sha256}" SHA256

# Without ALGO the text chooses it, as in the window: by its length, or by
# the name its line gives.
abc_sha512=ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f
expect "check, no ALGO, SHA-256 length" "0 Hash matches. File integrity verified.
$abc_sha256" 0 "$qv" check "$dir/abc" "$abc_sha256"
# As gpg --print-md SHA512 printed it for abc.
expect "check, no ALGO, print-md's SHA-512 groups" "0 Hash matches. File integrity verified.
$abc_sha512" 0 "$qv" check "$dir/abc" "abc: DDAF35A1 93617ABA CC417349 AE204131 12E6FA4E 89A97EA2 0A9EEEE6 4B55D39A
     2192992A 274FC1A8 36BA3C23 A3FEEBBD 454D4423 643CE80E 2A9AC94F A54CA49F"
expect "check, no ALGO, registry's form" "1 Hash mismatch. File may have been modified.
$abc_sha512" 1 "$qv" check "$dir/abc" "sha512:${abc_sha512%?}0"
expect "check, no ALGO, unknown length" "5 Unknown hash length" 5 "$qv" check "$dir/abc" "${abc_sha256:0:50}"

# A checksum list: the line for the file's name, then the digest computed.
lists="${fixtures%/*}/lists"
a_sha256=$(sha256sum <"$lists/a.iso")
a_sha256=${a_sha256%% *}
printf 'changed\n' >"$dir/a.iso"
changed_sha256=$(sha256sum <"$dir/a.iso")
changed_sha256=${changed_sha256%% *}
expect "list, match" "0 Hash matches. File integrity verified.
Line 2 of SHA256SUMS: SHA-256
$a_sha256
The signature of SHA256SUMS was not checked: no public key was named for it." 0 "$qv" list "$lists/a.iso" "$lists/SHA256SUMS"
expect "list, mismatch" "1 Hash mismatch. File may have been modified.
Line 2 of SHA256SUMS: SHA-256
$changed_sha256
The signature of SHA256SUMS was not checked: no public key was named for it." 1 "$qv" list "$dir/a.iso" "$lists/SHA256SUMS"
expect "list, no line" "35 other-files.sha256 has no line for a.iso." 35 \
    "$qv" list "$lists/a.iso" "$lists/other-files.sha256"
expect "list, contradicts itself" \
    "36 contradicts.sha256 contradicts itself: lines 1 and 3 give a.iso different SHA-256 digests." 36 \
    "$qv" list "$lists/a.iso" "$lists/contradicts.sha256"
expect "list, a folder" "3 Failed to read checksum list." 3 "$qv" list "$lists/a.iso" "$lists"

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

# minisign's verdicts name the signer on a second line: the public key as
# its file holds it, the key number as minisign printed it when it made the
# key, and the trusted comment.
minisign="$fixtures/minisign"
number=$(sed -n '1s/^untrusted comment: minisign public key //p' "$minisign/public.pub")
key=$(sed -n 2p "$minisign/public.pub")
expect "sig, minisign" "0 Signature valid. File is authentic.
Public key $key, key number $number, trusted comment: file:data.txt for Quorvanta's tests" 0 \
    "$qv" sig "$fixtures/data.txt" "$minisign/data.sig" "$minisign/public.pub"
expect "sig, minisign tampered" "2 Signature invalid. File may have been tampered with.
Checked against public key $key, key number $number" 2 "$qv" sig "$fixtures/data-bitflip.txt" "$minisign/data.sig" "$minisign/public.pub"
# A trusted comment's escape sequences reach the terminal as text only.
impostor="$fixtures/minisign-impostor"
number=$(sed -n '1s/^untrusted comment: minisign public key //p' "$impostor/public.pub")
key=$(sed -n 2p "$impostor/public.pub")
expect "sig, minisign comment with escapes" "0 Signature valid. File is authentic.
Public key $key, key number $number, trusted comment: file:data.txt $(printf '\357\277\275')[2K$(printf '\357\277\275')[1GKey number 0123456789ABCDEF" 0 \
    "$qv" sig "$fixtures/data.txt" "$impostor/escape-comment.sig" "$impostor/public.pub"
other=$(sed -n '1s/^untrusted comment: minisign public key //p' "$minisign/other-public.pub")
expect "sig, minisign by another key" "8 Signed by another key (key number $other). Choose that signer's public key." 8 \
    "$qv" sig "$fixtures/data.txt" "$minisign/other-key.sig" "$minisign/public.pub"

# OpenPGP's verdicts name the key that signed: its fingerprint in gpg's
# groups and its user ID, as gpg printed them when the fixtures were made.
# The library's own log lines never reach standard error.
openpgp="$fixtures/openpgp"
signer() {  # SIGFILE KEYFILE: "Key fingerprint ..., user ID: ..." from signers.txt (a primary key's)
    local sig key data fingerprint primary uid grouped i
    while IFS=$'\t' read -r sig key data fingerprint primary uid; do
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
# No verdict: the signer and what to do go to standard error, a line each.
expect "sig, OpenPGP revoked key" "12 Signed by a revoked key: its owner has withdrawn it." 12 \
    "$qv" sig "$fixtures/data.txt" "$openpgp/data-revoked.sig" "$openpgp/revoked.asc"
expect_stderr "sig, OpenPGP revoked key" \
    "qv-verify: $(signer data-revoked.sig revoked.asc)
qv-verify: Look for the publisher's current key and a signature made with it."
expect "sig, OpenPGP by another key" \
    "8 Signed by another key ($(signer data-rsa.sig rsa.asc | sed 's/^Key f/f/; s/, user ID: .*//')). Choose that signer's public key." 8 \
    "$qv" sig "$fixtures/data.txt" "$openpgp/data-rsa.sig" "$openpgp/ed25519.asc"
# Only that: the library's own log lines never reach standard error.
expect_stderr "sig, OpenPGP by another key" \
    "qv-verify: The chosen key file does not hold the key that made this signature."

# Each file is checked on what it is when opened, and read as it is: no wait
# on a FIFO, no key file over 1 MiB, and files that misreport their size
# (/proc reports 0, /sys a whole page) judged on the bytes they hold.
mkfifo "$dir/fifo"
truncate -s 1048577 "$dir/big.pem"
expect "check, FIFO" "3 Failed to read file." 3 "$qv" check "$dir/fifo" "$abc_sha256" SHA256
expect "sig, FIFO data" "3 Failed to read file." 3 "$qv" sig "$dir/fifo" "$dir/data.sig" "$dir/pub.pem"
expect "sig, FIFO key" "3 Failed to open public key file." 3 "$qv" sig "$dir/abc" "$dir/data.sig" "$dir/fifo"
expect_stderr "sig, FIFO key" "qv-verify: $dir/fifo: not a regular file"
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
# must never take a stream's number.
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

for form in "check $dir/abc" "list $dir/abc" "list $dir/abc $dir/abc $dir/abc $dir/abc $dir/abc"; do
    # shellcheck disable=SC2086
    expect "usage: $form" "" 64 "$qv" $form
    if ! grep -q '^usage: qv-verify' "$dir/stderr"; then
        echo "FAIL usage: $form: no usage line on standard error"
        failures=$((failures + 1))
    fi
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "qv-verify: all checks passed"
