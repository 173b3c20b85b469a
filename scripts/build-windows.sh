#!/usr/bin/env bash
# Builds quorvanta.exe for 64-bit Windows with Debian's mingw-w64 toolchain
# and packs it, stripped, with shaders/ and assets/ twice: into
# quorvanta-<version>-windows-x64.zip and into the installer
# quorvanta-<version>-windows-x64.msi (made with wixl from msitools).
# Usage: scripts/build-windows.sh [build folder, default build-windows]
# The cross-built libraries are kept in ${XDG_CACHE_HOME:-~/.cache}/quorvanta-windows
# (or $QUORVANTA_WINDOWS_CACHE) and reused by later builds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-windows}"

"$root/scripts/install-windows-deps.sh"
prefix="$("$root/scripts/build-windows-deps.sh")"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DQUORVANTA_WINDOWS_PREFIX="$prefix" >/dev/null
cmake --build "$build" -j"$(nproc)"

version="$(sed -n 's/^project(Quorvanta VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
name="quorvanta-$version-windows-x64"
stage="$build/package/$name"
rm -rf "$build/package" "$build/$name.zip" "$build/$name.msi"
mkdir -p "$stage"
# The build tree keeps the symbols for debugging; users get the program without.
x86_64-w64-mingw32-strip -o "$stage/quorvanta.exe" "$build/quorvanta.exe"
cp -r "$root/shaders" "$root/assets" "$stage/"
(cd "$build/package" && zip -qr -X "../$name.zip" "$name")

# The installer: every data file is its own component under INSTALLDIR.
# wixl takes sources by relative path only, so it runs beside them.
cp "$build/quorvanta.wxs" "$build/resources/quorvanta.ico" "$build/package/"
(
  cd "$build/package"
  (cd "$name" && find shaders assets -type f | LC_ALL=C sort |
    wixl-heat --prefix "" --directory-ref INSTALLDIR --component-group Data --var var.Stage --win64) >data.wxs
  wixl --arch x64 -D Win64=yes -D Stage="$name" -D Icon=quorvanta.ico -o "../$name.msi" quorvanta.wxs data.wxs
)
# The program writes imgui.ini beside itself when it may (an administrator's
# run); uninstalling removes it too, so that the folder goes with the rest.
# wixl has no element for that table row, msibuild adds it.
msibuild "$build/$name.msi" -q "INSERT INTO RemoveFile (FileKey, Component_, FileName, DirProperty, InstallMode)
  VALUES ('imgui.ini', 'Program', 'imgui.ini', 'INSTALLDIR', 2)"
echo "$build/$name.zip"
echo "$build/$name.msi"
