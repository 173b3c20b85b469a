#!/usr/bin/env bash
# Writes the checksum-list fixtures in tests/fixtures/lists/: three small data
# files and the lists that publishers' own tools make of them. Every digest
# line is written by the tool named beside its list (coreutils' sha256sum,
# md5sum, sha1sum and sha512sum, openssl dgst, gpg --print-md); this script
# only chooses the files, their order, and the comment and blank lines around
# them.
#
#   SHA256SUMS        sha256sum aa.iso a.iso b.iso
#   SHA256SUMS-crlf   the same with CRLF line ends
#   sha256sum.txt     sha256sum with "./" before each name
#   CHECKSUM          sha256sum --tag, each line after a "# NAME: SIZE bytes"
#                     comment and a blank line, as Fedora writes it
#   other-files.sha256  lines for aa.iso and b.iso only: another file with
#                     a digest of the same length, and a name a.iso ends
#   contradicts.sha256  a.iso twice, the second time another file's digest
#   several.sums      md5sum, sha1sum, sha512sum --tag, sha256sum and
#                     openssl dgst -sha256 of a.iso
#   a.iso.digests     gpg --print-md '*' (every algorithm gpg has)
#   a.iso.sha512      gpg --print-md SHA512 (wrapped onto a second line)
#   quorvanta-fixture-1.0.0-source-release.tar.gz.sha512
#                     gpg --print-md SHA512 of a long name (digest on the next lines)
#   a.iso.sha256      the bare digest sha256sum printed, without the name
#   escaped.sha256    sha256sum of a.iso copied to "a b.iso", "back\slash.iso"
#                     and "new<line break>line.iso" (coreutils escapes the last
#                     two), then sha512sum --tag of "back\slash.iso"
#   openssl.sha256    openssl dgst -sha256 aa.iso a.iso
#   sha3.list         openssl dgst -sha3-256 a.iso (an algorithm not offered)
#   bom.sha256        sha256sum a.iso after a UTF-8 byte order mark
#
# tests/core/test_checksum_list.cpp and the engine's list tests pin what each
# list gives each file. The data never changes, so neither do the lists: run
# it again after changing this script, from anywhere, and commit the result:
#
#   apt-get install coreutils openssl gnupg
#   bash tools/make_list_fixtures.sh
set -euo pipefail
export LC_ALL=C

out=$(cd "$(dirname "$0")/.." && pwd)/tests/fixtures/lists
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# gpg --print-md reads no key, but still wants a home: one of its own.
export GNUPGHOME=$work/gnupg
mkdir -m 700 "$GNUPGHOME"
for tool in sha256sum sha512sum md5sum sha1sum openssl gpg; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: apt-get install coreutils openssl gnupg" >&2; exit 1; }
done

rm -rf "$out"
mkdir -p "$out"
cd "$out"
printf 'The file the lists are checked for.\n' >a.iso
printf 'Another file, whose name a.iso ends.\n' >aa.iso
printf 'A third file: its digest has the same length as the others.\n' >b.iso
printf 'A release archive with a long name.\n' >quorvanta-fixture-1.0.0-source-release.tar.gz

sha256sum aa.iso a.iso b.iso >SHA256SUMS
sed 's/$/\r/' SHA256SUMS >SHA256SUMS-crlf
sha256sum ./aa.iso ./b.iso ./a.iso >sha256sum.txt
for f in aa.iso a.iso; do
  echo "# $f: $(stat -c %s "$f") bytes"
  sha256sum --tag "$f"
  echo
done >CHECKSUM
sha256sum aa.iso b.iso >other-files.sha256
mkdir "$work/changed"
cp b.iso "$work/changed/a.iso"
{
  sha256sum a.iso
  sha256sum b.iso
  (cd "$work/changed" && sha256sum a.iso)
} >contradicts.sha256
{
  md5sum a.iso
  sha1sum a.iso
  sha512sum --tag a.iso
  sha256sum a.iso
  openssl dgst -sha256 a.iso
} >several.sums
gpg --print-md '*' a.iso >a.iso.digests
gpg --print-md SHA512 a.iso >a.iso.sha512
gpg --print-md SHA512 quorvanta-fixture-1.0.0-source-release.tar.gz >quorvanta-fixture-1.0.0-source-release.tar.gz.sha512
sha256sum a.iso | cut -d ' ' -f 1 >a.iso.sha256
mkdir "$work/names"
cp a.iso "$work/names/a b.iso"
cp a.iso "$work/names/back\\slash.iso"
cp a.iso "$work/names/new"$'\n'"line.iso"
(cd "$work/names" && sha256sum "a b.iso" "back\\slash.iso" "new"$'\n'"line.iso" &&
  sha512sum --tag "back\\slash.iso") >escaped.sha256
openssl dgst -sha256 aa.iso a.iso >openssl.sha256
openssl dgst -sha3-256 a.iso >sha3.list
{
  printf '\357\273\277'
  sha256sum a.iso
} >bom.sha256

# The lists the tools can check again must pass their check.
sha256sum --check --quiet SHA256SUMS sha256sum.txt
grep '^SHA256 ' CHECKSUM | sha256sum --check --quiet
(cd "$work/names" && head -n 3 "$out/escaped.sha256" | sha256sum --check --quiet &&
  tail -n 1 "$out/escaped.sha256" | sha512sum --check --quiet)
echo "wrote $(ls | wc -l) files in $out"
