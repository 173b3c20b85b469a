#!/usr/bin/env bash
# Cross-builds the Windows program's libraries from Debian's own source
# packages: SDL2 and OpenSSL as static libraries, Dear ImGui's core and its
# SDL2 and OpenGL3 back ends, librnp (OpenPGP) with the zlib, bzip2 and json-c
# it needs, libsodium (minisign's BLAKE2b-512), all static, and GoogleTest for
# the tests. Everything lands
# in a cache outside the clone, one folder per source version, and is reused
# when present. Prints the folder of the built libraries (the prefix) last.
#
# Source packages are fetched with apt-get through an apt configuration of our
# own (sources list, lists and cache folders in the cache), which adds deb-src
# lines for the archive this machine's apt already uses. The system's apt
# configuration is only read, never changed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
triplet=x86_64-w64-mingw32
jobs="$(nproc)"

# HOME may be unset in a bare environment (a CI runner's): take it from the
# password database then.
home="${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}"
cache_root="${QUORVANTA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/quorvanta-windows}"
gcc_version="$($triplet-gcc-posix -dumpfullversion)"
cache="$cache_root/mingw-gcc-$gcc_version"
mkdir -p "$cache"

# Two builds at once (a developer and CI) must not build into the same folder.
exec 9>"$cache_root/lock"
flock 9

log() { echo "[windows-deps] $*" >&2; }

# --- the private apt configuration -----------------------------------------
apt_dir="$cache_root/apt"
apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=root"
  -o "Debug::NoLocking=1"
)

write_sources_list() {
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  # The binary package indexes that the system's apt fetches name its archives;
  # the same archives carry the source indexes.
  apt-get indextargets --format '$(SITE) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' \
    | sort -u | sed 's/^/deb-src /' >"$apt_dir/sources.list.new"
  if [ ! -s "$apt_dir/sources.list.new" ]; then
    log "apt-get indextargets names no Debian archive; run apt-get update first"
    exit 1
  fi
  mv "$apt_dir/sources.list.new" "$apt_dir/sources.list"
}

apt_update() {
  log "fetching the source package lists"
  apt-get "${apt_opts[@]}" -qq update
}

if [ ! -s "$apt_dir/sources.list" ] || [ -z "$(ls -A "$apt_dir/lists" 2>/dev/null | grep -v '^partial$\|^lock$' || true)" ]; then
  write_sources_list
  apt_update
fi

# Every version of a source package in the given series that our lists offer,
# newest first, as full versions (epoch included).
offered_versions() {
  local sorted=() v i
  while read -r v; do
    case "${v#*:}" in "$2"*) ;; *) continue ;; esac
    i=${#sorted[@]}
    sorted+=("$v")
    while [ "$i" -gt 0 ] && dpkg --compare-versions "${sorted[$((i - 1))]}" lt "$v"; do
      sorted[$i]="${sorted[$((i - 1))]}"
      i=$((i - 1))
    done
    sorted[$i]="$v"
  done < <(apt-cache "${apt_opts[@]}" showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u)
  [ ${#sorted[@]} -gt 0 ] && printf '%s\n' "${sorted[@]}"
}

# Tries to fetch and unpack one version (Debian's patches applied).
fetch_source() {
  local package="$1" version="$2" dest="$3"
  local download="$cache/download/$package-${version#*:}"
  rm -rf "$download" "$dest"
  mkdir -p "$download" "$(dirname "$dest")"
  log "fetching source package $package $version"
  if (cd "$download" && apt-get "${apt_opts[@]}" -qq source --download-only "$package=$version" >/dev/null 2>"$download.log") &&
     dpkg-source --no-check -x "$download/${package}_${version#*:}.dsc" "$dest" >/dev/null; then
    rm -rf "$download" "$download.log"
    touch "$dest/.unpacked"
    return 0
  fi
  log "$package $version: not delivered by the archive ($(grep -m1 '^E:' "$download.log" || true))"
  rm -rf "$download" "$dest"
  return 1
}

# Sets picked to the version (as file names carry it) of the package's source
# tree in $cache/src: one already unpacked if our lists still offer it, else
# the newest that the archive delivers (a mirror may list a version whose
# files it no longer holds).
pick_source() {
  local package="$1" series="$2" v versions
  versions="$(offered_versions "$package" "$series" || true)"
  if [ -z "$versions" ]; then
    write_sources_list
    apt_update
    versions="$(offered_versions "$package" "$series" || true)"
  fi
  if [ -z "$versions" ]; then
    log "$package: Debian offers no source package of the $series series"
    exit 1
  fi
  for v in $versions; do
    if [ -f "$cache/src/$package-${v#*:}/.unpacked" ]; then
      picked="${v#*:}"
      return 0
    fi
  done
  for v in $versions; do
    if fetch_source "$package" "$v" "$cache/src/$package-${v#*:}"; then
      picked="${v#*:}"
      return 0
    fi
  done
  log "$package: no version of the $series series could be fetched"
  exit 1
}

# The program is written against these series; another one is a new port.
pick_source libsdl2 "2.26."
sdl_version="$picked"
pick_source openssl "3.0."
openssl_version="$picked"
pick_source imgui "1.86"
imgui_version="$picked"
pick_source zlib "1.2.13"
zlib_version="$picked"
pick_source bzip2 "1.0.8"
bzip2_version="$picked"
pick_source json-c "0.16"
jsonc_version="$picked"
pick_source rnp "0.16.3"
rnp_version="$picked"
pick_source libsodium "1.0.18"
sodium_version="$picked"
gtest_version="$(dpkg-query -W -f='${Version}' googletest)"
log "libsdl2 $sdl_version, openssl $openssl_version, imgui $imgui_version, googletest $gtest_version," \
    "rnp $rnp_version, zlib $zlib_version, bzip2 $bzip2_version, json-c $jsonc_version," \
    "libsodium $sodium_version"

toolchain="$root/cmake/mingw-w64-x86_64.cmake"

# build_once DIR WHAT STEP: runs STEP with DIR as its argument into an empty
# DIR, unless DIR/.built says an earlier run finished it. A step that fails
# leaves no mark, so the next run starts that folder over.
build_once() {
  local dir="$1" what="$2" step="$3"
  [ -f "$dir/.built" ] && return 0
  log "building $what"
  rm -rf "$dir"
  mkdir -p "$dir"
  "$step" "$dir"
  touch "$dir/.built"
}

build_sdl2() {
  cmake -S "$cache/src/libsdl2-$sdl_version" -B "$1/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$1/prefix" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF >"$1/configure.log"
  cmake --build "$1/build" -j"$jobs" >"$1/build.log"
  cmake --install "$1/build" >/dev/null
}

build_openssl() {
  (
    cd "$cache/src/openssl-$openssl_version"
    # Debian's source tree builds for Debian's own targets; a clean tree is
    # configured here for mingw64 instead.
    ./Configure mingw64 --cross-compile-prefix=$triplet- \
      no-tests no-shared no-engine no-module \
      --prefix="$1/prefix" --libdir=lib >"$1/configure.log"
    make -j"$jobs" build_libs >"$1/build.log" 2>&1
    make install_dev >"$1/install.log" 2>&1
  )
}

build_imgui() {
  local src="$cache/src/imgui-$imgui_version" unit pids=() pid
  mkdir -p "$1/obj" "$1/prefix/lib" "$1/prefix/include/imgui/backends"
  # Debian's package leaves out the bundled stb headers and uses libstb-dev's.
  local stb_flags=()
  [ -f "$src/imstb_truetype.h" ] || stb_flags=(-I/usr/include/stb)
  local units=("$src"/imgui.cpp "$src"/imgui_draw.cpp "$src"/imgui_tables.cpp "$src"/imgui_widgets.cpp
               "$src"/imgui_demo.cpp "$src"/backends/imgui_impl_sdl.cpp "$src"/backends/imgui_impl_opengl3.cpp)
  for unit in "${units[@]}"; do
    $triplet-g++-posix -O2 -std=c++17 -I"$src" -I"$src/backends" "${stb_flags[@]}" \
      -I"$sdl_dir/prefix/include/SDL2" -DSDL_MAIN_HANDLED \
      -c "$unit" -o "$1/obj/$(basename "$unit" .cpp).o" 2>>"$1/build.log" &
    pids+=($!)
    if [ ${#pids[@]} -ge "$jobs" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  $triplet-gcc-ar-posix rcs "$1/prefix/lib/libimgui.a" "$1"/obj/*.o
  cp "$src"/imgui.h "$src"/imconfig.h "$src"/imgui_internal.h "$src"/imstb_*.h "$1/prefix/include/imgui/"
  cp "$src"/backends/imgui_impl_sdl.h "$src"/backends/imgui_impl_opengl3.h "$1/prefix/include/imgui/backends/"
}

# zlib, bzip2 and json-c: static, for librnp below.
build_zlib() {
  # zlib's CMakeLists is written for CMake 2.4 (-Wno-deprecated quiets the
  # notice about it); it renames the source tree's zconf.h and writes its own
  # into the build folder.
  cmake -S "$cache/src/zlib-$zlib_version" -B "$1/build" -G Ninja -Wno-deprecated \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$1/prefix" >"$1/configure.log"
  # Only the static library: the DLL and the example programs are not needed.
  cmake --build "$1/build" -j"$jobs" --target zlibstatic >"$1/build.log"
  mkdir -p "$1/prefix/lib" "$1/prefix/include"
  cp "$1/build/libzlibstatic.a" "$1/prefix/lib/libz.a"
  cp "$cache/src/zlib-$zlib_version/zlib.h" "$1/build/zconf.h" "$1/prefix/include/"
}

# bzip2 has only a Makefile for Unix; its library is these seven files.
build_bzip2() {
  local src="$cache/src/bzip2-$bzip2_version" unit
  mkdir -p "$1/obj" "$1/prefix/lib" "$1/prefix/include"
  for unit in blocksort huffman crctable randtable compress decompress bzlib; do
    $triplet-gcc-posix -O2 -D_FILE_OFFSET_BITS=64 -c "$src/$unit.c" -o "$1/obj/$unit.o" 2>>"$1/build.log"
  done
  $triplet-gcc-ar-posix rcs "$1/prefix/lib/libbz2.a" "$1"/obj/*.o
  cp "$src/bzlib.h" "$1/prefix/include/"
}

# json-c without the extra libraries it looks for on Unix (libbsd's random
# functions); on Windows it seeds from the CryptoAPI.
build_jsonc() {
  cmake -S "$cache/src/json-c-$jsonc_version" -B "$1/build" -G Ninja -Wno-deprecated \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$1/prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_TESTING=OFF \
    -DDISABLE_EXTRA_LIBS=ON -DCMAKE_DISABLE_FIND_PACKAGE_Doxygen=ON >"$1/configure.log"
  # The library alone, not json-c's json_parse program.
  cmake --build "$1/build" -j"$jobs" --target json-c >"$1/build.log"
  cmake --install "$1/build" >/dev/null
}

# Applies once each of our patches to a library's cached source tree:
# scripts/windows-patches/NAME-*.patch, each saying why.
apply_patches() {
  local name="$1" src="$2" patch
  for patch in "$root/scripts/windows-patches/$name"-*.patch; do
    [ -f "$patch" ] || continue
    [ -f "$src/.applied-$(basename "$patch")" ] && continue
    patch -p1 -s -d "$src" <"$patch"
    touch "$src/.applied-$(basename "$patch")"
  done
}

# librnp alone (no rnp and rnpkeys programs, tests or manual pages), static,
# on the OpenSSL, zlib, bzip2 and json-c above.
build_rnp() {
  local src="$cache/src/rnp-$rnp_version"
  apply_patches rnp "$src"
  # Debian's patch to rnp takes its version from these two, as Debian's
  # build sets them. json-c is found through its pkg-config file, never the
  # build machine's. The toolchain's search roots are the four prefixes.
  # Configuring runs a probe of OpenSSL's algorithms under wine, in a wine
  # prefix of its own that is dropped after; wine's server must not keep
  # this script's lock open (fd 9). Every algorithm rnp's OpenSSL back end
  # can use is left on (IDEA and Brainpool are found in our OpenSSL); rnp
  # itself turns off SM2, Twofish and AEAD (EAX, OCB) with this back end,
  # none of which a signature check of ours needs.
  DEB_VERSION="$rnp_version" SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l "$src/debian/changelog" -STimestamp)" \
  PKG_CONFIG_LIBDIR="$jsonc_dir/prefix/lib/pkgconfig" PKG_CONFIG_PATH="" \
  cmake -S "$src" -B "$1/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$1/prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    -DQUORVANTA_WINDOWS_PREFIX="$zlib_dir/prefix;$bzip2_dir/prefix;$jsonc_dir/prefix;$openssl_dir/prefix" \
    -DCRYPTO_BACKEND=openssl -DOPENSSL_ROOT_DIR="$openssl_dir/prefix" -DOPENSSL_USE_STATIC_LIBS=TRUE \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF -DENABLE_DOC=Off \
    -DDOWNLOAD_GTEST=OFF -DDOWNLOAD_RUBYRNP=OFF \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$root/tests/windows/wine-run.sh;$1/wineprefix" \
    >"$1/configure.log" 9>&-
  WINEPREFIX="$1/wineprefix" wineserver -k 2>/dev/null || true
  rm -rf "$1/wineprefix"
  cmake --build "$1/build" -j"$jobs" --target librnp >"$1/build.log"
  cmake --install "$1/build" --component development >/dev/null
}

# libsodium, static. Debian's source package is its git tree, without the
# configure script: as Debian's own build does, autoreconf makes it, in a
# copy of the tree so the cached one stays as unpacked. Its configure finds
# which instruction sets the compiler can target and builds the SSSE3, AVX2
# and AVX-512 forms of BLAKE2b beside the plain one; sodium_init() picks one
# from the processor at run time. No -march: the program runs on any x86-64
# processor.
build_sodium() {
  cp -a "$cache/src/libsodium-$sodium_version" "$1/src"
  (
    cd "$1/src"
    autoreconf -fi >"$1/autoreconf.log" 2>&1
    ./configure --host=$triplet \
      CC=$triplet-gcc-posix AR=$triplet-gcc-ar-posix RANLIB=$triplet-gcc-ranlib-posix \
      --enable-static --disable-shared --prefix="$1/prefix" >"$1/configure.log"
    make -j"$jobs" install >"$1/build.log" 2>&1
  )
}

# From Debian's googletest sources in /usr/src.
build_googletest() {
  cmake -S /usr/src/googletest -B "$1/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$1/prefix" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF >"$1/configure.log"
  cmake --build "$1/build" -j"$jobs" >"$1/build.log"
  cmake --install "$1/build" >/dev/null
}

sdl_dir="$cache/libsdl2-$sdl_version"
build_once "$sdl_dir" "SDL2 (static)" build_sdl2
openssl_dir="$cache/openssl-$openssl_version"
build_once "$openssl_dir" "OpenSSL (static libcrypto)" build_openssl
# Its SDL2 back end is compiled against the SDL2 headers above, so its folder
# carries both versions.
imgui_dir="$cache/imgui-$imgui_version-sdl2-$sdl_version"
build_once "$imgui_dir" "Dear ImGui" build_imgui
zlib_dir="$cache/zlib-$zlib_version"
build_once "$zlib_dir" "zlib (static)" build_zlib
bzip2_dir="$cache/bzip2-$bzip2_version"
build_once "$bzip2_dir" "bzip2 (static)" build_bzip2
jsonc_dir="$cache/json-c-$jsonc_version"
build_once "$jsonc_dir" "json-c (static)" build_jsonc
# Its folder carries the versions of the four libraries it is built on.
rnp_dir="$cache/rnp-$rnp_version-openssl-$openssl_version-zlib-$zlib_version-bzip2-$bzip2_version-json-c-$jsonc_version"
build_once "$rnp_dir" "librnp (static)" build_rnp
sodium_dir="$cache/libsodium-$sodium_version"
build_once "$sodium_dir" "libsodium (static)" build_sodium
gtest_dir="$cache/googletest-$gtest_version"
build_once "$gtest_dir" "GoogleTest" build_googletest

# One prefix that the program's build searches: links to the folders above.
prefix="$cache/prefix-sdl2-$sdl_version-openssl-$openssl_version-imgui-$imgui_version-gtest-$gtest_version"
prefix+="-rnp-$rnp_version-zlib-$zlib_version-bzip2-$bzip2_version-json-c-$jsonc_version"
prefix+="-libsodium-$sodium_version"
if [ ! -d "$prefix" ]; then
  mkdir -p "$prefix.new"
  ln -sfn "$sdl_dir/prefix" "$prefix.new/sdl2"
  ln -sfn "$openssl_dir/prefix" "$prefix.new/openssl"
  ln -sfn "$cache/src/openssl-$openssl_version" "$prefix.new/openssl-src"
  ln -sfn "$imgui_dir/prefix" "$prefix.new/imgui"
  ln -sfn "$gtest_dir/prefix" "$prefix.new/googletest"
  ln -sfn "$rnp_dir/prefix" "$prefix.new/rnp"
  ln -sfn "$zlib_dir/prefix" "$prefix.new/zlib"
  ln -sfn "$bzip2_dir/prefix" "$prefix.new/bzip2"
  ln -sfn "$jsonc_dir/prefix" "$prefix.new/json-c"
  ln -sfn "$sodium_dir/prefix" "$prefix.new/libsodium"
  mv "$prefix.new" "$prefix"
fi
echo "$prefix"
