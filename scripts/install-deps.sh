#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quorvanta need,
# and any further packages named as arguments (the Windows stage names its own).
# Idempotent: when everything is present it changes nothing and touches no network.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libimgui-dev libglm-dev libtinyobjloader-dev libssl-dev openssl librnp-dev libsodium-dev
  libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei
  python3-glad libgtest-dev
  libgl1-mesa-dri libgl-dev mesa-utils
  xvfb xdotool xclip x11-utils imagemagick zenity python3 python3-xlib
  python3-fuse
  clang libclang-rt-14-dev
  dpkg-dev desktop-file-utils appstream librsvg2-bin lintian man-db devscripts binutils git
  "$@"
)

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
