#!/usr/bin/env bash
# Installs the Debian packages that the Windows build and its wine tests need,
# on top of the project's own list: the mingw-w64 cross toolchain, wine (it
# also runs a probe while librnp is configured), the tools that fetch, unpack
# and patch Debian's source packages, autoconf, automake and libtool
# (libsodium's source package carries no configure script), wixl and msitools
# (the installer: made, and a table row added), and rsvg-convert and icoutils
# (the program's .ico made from the SVG; the tests read its resources back).
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev
  wine wine64
  cmake ninja-build make perl pkg-config dpkg-dev patch zip unzip
  autoconf automake libtool
  libglm-dev libtinyobjloader-dev libstb-dev googletest python3-glad
  xvfb xdotool x11-utils imagemagick
  wixl msitools icoutils librsvg2-bin
)

exec "$(dirname "${BASH_SOURCE[0]}")/install-deps.sh" "${packages[@]}"
