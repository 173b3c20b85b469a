#!/usr/bin/env bash
# Builds quorvanta.exe and its OpenPGP helper quorvanta-openpgp.exe for 64-bit
# Windows with Debian's mingw-w64 toolchain and packs them, stripped, side by
# side (the program starts the helper from its own folder) with shaders/ and
# assets/ twice: into
# quorvanta-<version>-windows-x64.zip and into the installer
# quorvanta-<version>-windows-x64.msi (packaging/make-msi.sh).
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
for exe in quorvanta.exe quorvanta-openpgp.exe; do
  x86_64-w64-mingw32-strip -o "$stage/$exe" "$build/$exe"
done
cp -r "$root/shaders" "$root/assets" "$stage/"
(cd "$build/package" && zip -qr -X "../$name.zip" "$name")

"$root/packaging/make-msi.sh" "$build" "$stage" "$version" "$build/$name.msi"
echo "$build/$name.zip"
echo "$build/$name.msi"
