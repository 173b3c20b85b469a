#!/usr/bin/env bash
# Builds quorvanta.exe for 64-bit Windows with Debian's mingw-w64 toolchain
# and packs it with shaders/ and assets/ into quorvanta-<version>-windows-x64.zip.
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
rm -rf "$build/package"
mkdir -p "$stage"
cp "$build/quorvanta.exe" "$stage/"
cp -r "$root/shaders" "$root/assets" "$stage/"
(cd "$build/package" && zip -qr -X "../$name.zip" "$name")
echo "$build/$name.zip"
