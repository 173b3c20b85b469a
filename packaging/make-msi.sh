#!/usr/bin/env bash
# Makes the Windows installer from a staged program folder, with wixl.
# Usage: packaging/make-msi.sh BUILD STAGE VERSION OUTPUT
#   BUILD    the Windows build tree (its quorvanta.wxs and resources/quorvanta.ico)
#   STAGE    folder holding quorvanta.exe, quorvanta-openpgp.exe, shaders/ and
#            assets/
#   VERSION  the product version (scripts/build-windows.sh gives the project's;
#            the installer test gives a newer one to check upgrades)
# Every build gets a product code of its own, so that a rebuilt installer of
# an installed version (a packaging fix, say) is a major upgrade that replaces
# it: Windows refuses an installer whose product code is installed but whose
# package differs. The code is random rather than derived from the inputs:
# wixl already gives every .msi a fresh package code, and an installer built
# twice from the same files must still go over its twin.
set -euo pipefail
build="$(cd "$1" && pwd)"
stage="$(cd "$2" && pwd)"
version="$3"
output="$(cd "$(dirname "$4")" && pwd)/$(basename "$4")"

product_code="$(python3 -c 'import uuid; print(str(uuid.uuid4()).upper())')"

# wixl takes sources by relative path only: it runs in a folder of links.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ln -s "$stage" "$work/stage"
ln -s "$build/resources/quorvanta.ico" "$work/quorvanta.ico"
cp "$build/quorvanta.wxs" "$work/"
cd "$work"
# Every data file is its own component under INSTALLDIR.
(cd stage && find shaders assets -type f | LC_ALL=C sort |
  wixl-heat --prefix "" --directory-ref INSTALLDIR --component-group Data --var var.Stage --win64) >data.wxs
wixl --arch x64 -D Win64=yes -D Stage=stage -D Icon=quorvanta.ico \
  -D Version="$version" -D ProductCode="$product_code" -o "$output" quorvanta.wxs data.wxs
# The program writes imgui.ini beside itself when it may (an administrator's
# run); uninstalling removes it too, so that the folder goes with the rest.
# wixl has no element for that table row, msibuild adds it.
msibuild "$output" -q "INSERT INTO RemoveFile (FileKey, Component_, FileName, DirProperty, InstallMode)
  VALUES ('imgui.ini', 'Program', 'imgui.ini', 'INSTALLDIR', 2)"
# wixl's MajorUpgrade has no AllowSameVersionUpgrades: the row with which it
# finds earlier installs stops short of this version. Its VersionMaxInclusive
# bit (512) takes this version in too, so a rebuild replaces its twin instead
# of installing beside it; the row that refuses a later version is unchanged.
mkdir upgrade
msiinfo export "$output" Upgrade | python3 -c 'import sys
lines = sys.stdin.read().split("\r\n")
found = 0
for i, line in enumerate(lines[3:], 3):
    cells = line.split("\t")
    if len(cells) == 7 and cells[6] == "WIX_UPGRADE_DETECTED":
        cells[4] = str(int(cells[4]) | 512)
        lines[i] = "\t".join(cells)
        found += 1
if found != 1:
    sys.exit(f"the installer has {found} rows that find earlier installs, not one")
sys.stdout.write("\r\n".join(lines))' >upgrade/Upgrade.idt
(cd upgrade && msibuild "$output" -i Upgrade.idt)
