#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run, test and package Orvantis.
set -euo pipefail
pkgs=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  qt6-base-dev qt6-tools-dev qt6-l10n-tools libsdl2-dev libjpeg62-turbo-dev zlib1g-dev libarchive-dev
  libgtest-dev libgmock-dev libbenchmark-dev libgif-dev
  fonts-ipafont-gothic
  xvfb xauth openbox xdotool imagemagick x11-utils sox
  dpkg-dev file desktop-file-utils lintian
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
