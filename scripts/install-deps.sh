#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Dawnfetch need, each only when
# it is missing. Nothing is fetched from anywhere but Debian's own archive.
#
#   scripts/install-deps.sh              the packages below
#   scripts/install-deps.sh PACKAGE...   these packages instead (the benchmark's tools)
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-svg-dev libx11-dev libsodium-dev libsecret-1-dev
    # tests
    googletest libgtest-dev libgmock-dev
    clang
    xvfb xauth
    dbus dbus-x11 gnome-keyring
    at-spi2-core
    nginx-light squid vsftpd python3 python3-pyftpdlib
)
if [ $# -gt 0 ]; then
    packages=("$@")
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
