#!/usr/bin/env bash
# Installs what building and testing Tandrel needs on Debian, skipping what is there.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libgtest-dev googletest libbenchmark-dev
          qt6-base-dev libgl-dev libxcb1-dev libasound2-dev fonts-dejavu-core clang libclang-rt-14-dev
          user-mode-linux kmod dmsetup dosfstools mtools e2fsprogs
          libsystemd-dev udisks2 udev dbus
          xvfb openbox xdotool wmctrl x11-utils imagemagick)
# Making the Debian package and checking it and its desktop files.
packages+=(dpkg-dev file lintian desktop-file-utils appstream man-db)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
