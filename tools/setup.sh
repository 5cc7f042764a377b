#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# A second run costs well under a second: dpkg is asked, apt only when needed.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config ccache libsdl2-dev libgl-dev libegl-dev
      libgl1-mesa-dri xvfb xauth libopenal-dev libode-dev zlib1g-dev libogg-dev libvorbis-dev
      libtheora-dev libturbojpeg0-dev libpng-dev libx11-dev libstb-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core
      libfreetype-dev clang-format)
# The editor's file and colour dialogs (without it they report a cancel).
pkgs+=(zenity)
# A window manager for the tests of the message box on a real X server.
pkgs+=(openbox)
if [ "${VANTREL_FUZZ:-1}" = 1 ]; then pkgs+=(clang-14 libclang-rt-14-dev); fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
