#!/usr/bin/env bash
# Makes the Windows installer from a staged program folder, with wixl.
# Usage: packaging/make-msi.sh BUILD STAGE VERSION OUTPUT
#   BUILD    the Windows build tree (its quorvanta.wxs and resources/quorvanta.ico)
#   STAGE    folder holding quorvanta.exe, shaders/ and assets/
#   VERSION  the product version (scripts/build-windows.sh gives the project's;
#            the installer test gives a newer one to check upgrades)
# Each version gets its own product code, derived from the version (a name-
# based UUID), so that two builds of one version agree.
set -euo pipefail
build="$(cd "$1" && pwd)"
stage="$(cd "$2" && pwd)"
version="$3"
output="$(cd "$(dirname "$4")" && pwd)/$(basename "$4")"

product_code="$(python3 -c 'import sys, uuid
print(str(uuid.uuid5(uuid.UUID("6f1d3c2e-5a7b-4e39-9c41-0b8f7e2d5a61"), "Quorvanta " + sys.argv[1])).upper())' "$version")"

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
