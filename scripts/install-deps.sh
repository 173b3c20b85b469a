#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quorvanta need,
# and any further packages named as arguments (the Windows stage names its own).
# With --run first, only what building and running the program needs
# (scripts/run.sh): no test tools, no packaging checks, no sanitizer compiler.
# Idempotent: when everything is present it changes nothing and touches no network.
set -euo pipefail

# Building the program (and configuring its build tree), and running it:
# the libraries, the GL loader's generator, the icon rendered at configure
# time, Mesa's drivers for a machine without a GPU's own, zenity for Browse,
# and for a machine without a display the virtual X server, xdotool and
# ImageMagick's import that run.sh starts the program on and takes its
# picture with.
run_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libimgui-dev libglm-dev libtinyobjloader-dev libssl-dev librnp-dev libsodium-dev libx11-dev
  libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei
  python3-glad librsvg2-bin
  libgl1-mesa-dri libgl-dev
  zenity
  xvfb xdotool imagemagick
)
# Everything else the tests start or need: GoogleTest, the desktop-test
# toolkit, the tools that make and check fixtures, the sanitizer and fuzzing
# compiler, and the package checks.
test_packages=(
  libgtest-dev openssl mesa-utils
  xclip x11-utils python3 python3-xlib
  python3-fuse
  clang libclang-rt-14-dev
  dpkg-dev desktop-file-utils appstream lintian man-db devscripts binutils git
)

packages=("${run_packages[@]}")
if [ "${1:-}" = "--run" ]; then
  shift
else
  packages+=("${test_packages[@]}")
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
# Another install may hold the lock for a while; wait for it rather than fail.
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
