#!/usr/bin/env bash
# Writes the signed checksum-list fixtures in tests/fixtures/signed_lists/:
# two small data files, the lists of their digests that sha256sum writes, and
# those lists signed the ways publishers sign them, each by the tool named
# beside it. Every valid signature is put to its own tool's check before the
# files are written, and every changed list and other key to the same check,
# which must refuse it.
#
# Keys (public parts only):
#   release.asc       gpg, Ed25519, "Quorvanta Fixture Release <release@example.org>"
#   builder.asc       gpg, Ed25519, "Quorvanta Fixture Builder <builder@example.org>"
#   other.asc         gpg, Ed25519, a key that signed nothing here
#   revoked.asc       gpg, Ed25519, revoked with the certificate gpg made with it ("no reason")
#   minisign.pub      minisign -G -W
#   signify.pub       signify-openbsd -G -n
#   rsa.pem           openssl genpkey, RSA 2048, its SubjectPublicKeyInfo
#
# Lists and their signatures:
#   SHA256SUMS                 sha256sum a.iso b.iso
#   SHA256SUMS.gpg             gpg --detach-sign by release (binary)
#   SHA256SUMS.asc             gpg --armor --detach-sign -u builder -u release: two
#                              signatures in one armor block, builder's first
#   SHA256SUMS.blocks.asc      builder's and release's armored signatures one after
#                              the other: two armor blocks
#   SHA256SUMS.revoked.asc     gpg --armor --detach-sign by revoked, before its revocation
#   SHA256SUMS.damaged.gpg     SHA256SUMS.gpg cut short
#   SHA256SUMS.minisig         minisign -S (prehashed)
#   SHA256SUMS.legacy.minisig  minisign -S -l (over the bytes)
#   SHA256SUMS.signify.sig     signify-openbsd -S
#   SHA256SUMS.rsa.sig         openssl dgst -sha256 -sign (a raw signature)
#   SHA256SUMS-changed         SHA256SUMS after signing, with b.iso's line changed to
#                              another file's digest: a.iso's line is as it was
#   SHA256SUMS-crlf            SHA256SUMS with CRLF line ends, and
#   SHA256SUMS-crlf.gpg        gpg --detach-sign of it by release
#   SHASUMS256.txt.asc         gpg --clearsign by release of the same lines with a
#                              comment that ends in spaces, a line that starts with
#                              a dash (gpg escapes it) and b.iso's line ending in spaces
#   SHASUMS256-crlf.txt.asc    SHASUMS256.txt.asc with CRLF line ends after signing
#   SHASUMS256-bare.txt.asc    SHASUMS256.txt.asc with the trailing spaces taken
#                              away after signing (the signature covers none)
#   SHASUMS256-changed.txt.asc SHASUMS256.txt.asc after signing, with b.iso's digest
#                              changed
#   contradicts.txt.asc        gpg --clearsign by release of a list that gives a.iso
#                              two SHA-256 digests
#   InRelease                  gpg --clearsign by release of an apt Release file's
#                              first lines, as Debian's archive signs them
#   InRelease-changed          InRelease after signing, with its Suite line changed
#
# signers.txt names each signer as its tool prints it, one a line, fields
# separated by tabs: for gpg's keys the name above, the fingerprint as
# gpg --fingerprint groups it and the user ID; for minisign.pub and
# signify.pub the file, the public key line and the key number.
#
# tests/core/test_verifier_signed_lists.cpp and the window's tests pin what
# each gives. Signatures carry the time they were made, so every run writes
# new bytes: run it again only to change the fixtures, from anywhere, and
# commit the result:
#
#   apt-get install coreutils gnupg gpgv minisign signify-openbsd openssl
#   bash tools/make_signed_list_fixtures.sh
set -euo pipefail
export LC_ALL=C

out=$(cd "$(dirname "$0")/.." && pwd)/tests/fixtures/signed_lists
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for tool in sha256sum gpg gpgv minisign signify-openbsd openssl; do
  command -v "$tool" >/dev/null ||
    { echo "$tool is missing: apt-get install coreutils gnupg gpgv minisign signify-openbsd openssl" >&2; exit 1; }
done

# Each signer's keys in a GnuPG home of its own, so that nothing here touches
# the user's.
home() {
  mkdir -m 700 "$work/$1"
  gpg --homedir "$work/$1" --batch --no-tty --pinentry-mode loopback --passphrase '' \
    --quick-gen-key "$2" ed25519 sign never 2>/dev/null
}
in_home() {
  local name=$1
  shift
  gpg --homedir "$work/$name" --batch --no-tty --pinentry-mode loopback --passphrase '' "$@" 2>/dev/null
}
# gpgv's answer for a signature and its data against key files (joined by
# "+"): 0 when every signature in it is good.
gpgv_says() {
  local keys=$1
  shift
  : >"$work/keyring.gpg"
  for key in ${keys//+/ }; do gpg --dearmor <"$key" >>"$work/keyring.gpg"; done
  gpgv --keyring "$work/keyring.gpg" "$@" >/dev/null 2>&1
}
must() { "$@" || { echo "expected to hold: $*" >&2; exit 1; }; }
must_not() { if "$@"; then echo "expected to fail: $*" >&2; exit 1; fi; }

rm -rf "$out"
mkdir -p "$out"
cd "$out"
printf 'The file the signed lists are checked for.\n' >a.iso
printf 'Another file of the same lists.\n' >b.iso
sha256sum a.iso b.iso >SHA256SUMS
a_line=$(sha256sum a.iso)
b_digest=$(sha256sum b.iso | cut -d ' ' -f 1)
other_digest=$(printf 'Not b.iso.\n' | sha256sum | cut -d ' ' -f 1)

home release "Quorvanta Fixture Release <release@example.org>"
home builder "Quorvanta Fixture Builder <builder@example.org>"
home other "Quorvanta Fixture Other <other@example.org>"
home revoked "Quorvanta Fixture Revoked <revoked@example.org>"
for name in release builder other revoked; do in_home "$name" --armor --export >"$work/$name.asc"; done
cp "$work/release.asc" "$work/builder.asc" "$work/other.asc" .

# Detached signatures: one, several in one block, several blocks.
in_home release --detach-sign -o SHA256SUMS.gpg SHA256SUMS
in_home builder --export-secret-keys | in_home release --import
builder=$(in_home builder --with-colons --list-keys | awk -F: '/^fpr:/ { print $10; exit }')
release=$(in_home release --with-colons --list-keys release@example.org | awk -F: '/^fpr:/ { print $10; exit }')
in_home release --armor --detach-sign -u "$builder" -u "$release" -o SHA256SUMS.asc SHA256SUMS
in_home builder --armor --detach-sign -o "$work/builder.sig.asc" SHA256SUMS
in_home release --armor --detach-sign -u "$release" -o "$work/release.sig.asc" SHA256SUMS
cat "$work/builder.sig.asc" "$work/release.sig.asc" >SHA256SUMS.blocks.asc
head -c 60 SHA256SUMS.gpg >SHA256SUMS.damaged.gpg

# A key revoked after it signed, with the certificate gpg made with it.
in_home revoked --armor --detach-sign -o SHA256SUMS.revoked.asc SHA256SUMS
sed 's/^:-----BEGIN/-----BEGIN/' "$work"/revoked/openpgp-revocs.d/*.rev >"$work/revocation.asc"
in_home revoked --import "$work/revocation.asc"
in_home revoked --armor --export >revoked.asc

# minisign, both forms, signify, and a raw signature with a PEM key.
minisign -G -W -f -s "$work/minisign.key" -p minisign.pub >/dev/null
minisign -S -s "$work/minisign.key" -m SHA256SUMS -x SHA256SUMS.minisig -t "SHA256SUMS of the fixture release" >/dev/null
minisign -S -l -s "$work/minisign.key" -m SHA256SUMS -x SHA256SUMS.legacy.minisig -t "SHA256SUMS, legacy form" >/dev/null
signify-openbsd -G -n -s "$work/signify.sec" -p signify.pub
signify-openbsd -S -s "$work/signify.sec" -m SHA256SUMS -x SHA256SUMS.signify.sig
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$work/rsa-secret.pem" 2>/dev/null
openssl pkey -in "$work/rsa-secret.pem" -pubout -out rsa.pem
openssl dgst -sha256 -sign "$work/rsa-secret.pem" -out SHA256SUMS.rsa.sig SHA256SUMS

# The list changed after signing, in another file's line.
sed "s/^$b_digest /$other_digest /" SHA256SUMS >SHA256SUMS-changed
cmp -s SHA256SUMS SHA256SUMS-changed && { echo "b.iso's line was not changed" >&2; exit 1; }
grep -qxF "$a_line" SHA256SUMS-changed

sed 's/$/\r/' SHA256SUMS >SHA256SUMS-crlf
in_home release --detach-sign -u "$release" -o SHA256SUMS-crlf.gpg SHA256SUMS-crlf

# Cleartext-signed: the lines with a comment ending in spaces, a line that
# starts with a dash, and b.iso's line ending in spaces.
{
  echo "# SHA-256 digests of the fixture release   "
  echo "-- made by the release script --"
  echo "$a_line"
  echo "$b_digest  b.iso  "
} >"$work/SHASUMS256.txt"
in_home release --clearsign -u "$release" -o SHASUMS256.txt.asc "$work/SHASUMS256.txt"
grep -q '^- -- made by the release script --$' SHASUMS256.txt.asc
sed 's/$/\r/' SHASUMS256.txt.asc >SHASUMS256-crlf.txt.asc
sed 's/ *$//' SHASUMS256.txt.asc >SHASUMS256-bare.txt.asc
sed "s/^$b_digest /$other_digest /" SHASUMS256.txt.asc >SHASUMS256-changed.txt.asc
{
  echo "$a_line"
  echo "$other_digest  a.iso"
} >"$work/contradicts.txt"
in_home release --clearsign -u "$release" -o contradicts.txt.asc "$work/contradicts.txt"
{
  echo "Origin: Quorvanta"
  echo "Label: Quorvanta fixture"
  echo "Suite: stable"
  echo "Codename: fixture"
  echo "Date: Sat, 01 Jun 2024 12:00:00 UTC"
  echo "Architectures: amd64"
  echo "Components: main"
  echo "SHA256:"
  echo " $(sha256sum <a.iso | cut -d ' ' -f 1) $(stat -c %s a.iso) main/a.iso"
} >"$work/Release"
in_home release --clearsign -u "$release" -o InRelease "$work/Release"
sed 's/^Suite: stable$/Suite: unstable/' InRelease >InRelease-changed

for name in release builder revoked; do
  printf '%s\t%s\t%s\n' "$name" "$(in_home "$name" --fingerprint "$name@example.org" | sed -n '2s/^ *//p')" \
    "$(in_home "$name" --with-colons --list-keys "$name@example.org" | awk -F: '/^uid:/ { print $10; exit }')"
done >signers.txt
# The key number: the key's bytes 2 to 9, little-endian, as minisign prints
# it in the comment of its own key (signify prints none).
for pub in minisign.pub signify.pub; do
  number=$(sed -n 2p "$pub" | base64 -d | od -An -tx1 -j2 -N8 | tr -d ' \n' | sed 's/../& /g' |
    awk '{ for (i = NF; i > 0; i--) printf "%s", toupper($i) }')
  printf '%s\t%s\t%s\n' "$pub" "$(sed -n 2p "$pub")" "$number"
done >>signers.txt
grep -q "minisign public key $(awk -F'\t' '$1 == "minisign.pub" { print $3 }' signers.txt)" minisign.pub

# Each valid signature holds for its own tool, and no changed list nor
# other key passes.
must gpgv_says release.asc SHA256SUMS.gpg SHA256SUMS
for signature in SHA256SUMS.asc SHA256SUMS.blocks.asc; do
  must gpgv_says release.asc+builder.asc "$signature" SHA256SUMS
  must_not gpgv_says release.asc "$signature" SHA256SUMS-changed
done
must gpgv_says release.asc SHA256SUMS-crlf.gpg SHA256SUMS-crlf
must_not gpgv_says release.asc SHA256SUMS.gpg SHA256SUMS-changed
must_not gpgv_says other.asc SHA256SUMS.gpg SHA256SUMS
must_not gpgv_says release.asc SHA256SUMS.damaged.gpg SHA256SUMS
for message in SHASUMS256.txt.asc SHASUMS256-crlf.txt.asc SHASUMS256-bare.txt.asc contradicts.txt.asc InRelease; do
  must gpgv_says release.asc "$message"
done
must_not gpgv_says release.asc SHASUMS256-changed.txt.asc
must_not gpgv_says release.asc InRelease-changed
must_not gpgv_says other.asc InRelease
# gpgv does not read revocations: gpg with the revoked key imported does.
mkdir -m 700 "$work/verify"
gpg --homedir "$work/verify" --batch --import revoked.asc 2>/dev/null
gpg --homedir "$work/verify" --batch --verify SHA256SUMS.revoked.asc SHA256SUMS 2>&1 | grep -q 'revoked'
must minisign -V -q -p minisign.pub -m SHA256SUMS -x SHA256SUMS.minisig
must minisign -V -q -p minisign.pub -m SHA256SUMS -x SHA256SUMS.legacy.minisig
must_not minisign -V -q -p minisign.pub -m SHA256SUMS-changed -x SHA256SUMS.minisig
must signify-openbsd -V -q -p signify.pub -m SHA256SUMS -x SHA256SUMS.signify.sig
must openssl dgst -sha256 -verify rsa.pem -signature SHA256SUMS.rsa.sig SHA256SUMS >/dev/null
must_not openssl dgst -sha256 -verify rsa.pem -signature SHA256SUMS.rsa.sig SHA256SUMS-changed >/dev/null 2>&1
echo "wrote $(ls | wc -l) files in $out"
