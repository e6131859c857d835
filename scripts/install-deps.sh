#!/usr/bin/env bash
# Installs the Debian packages that Dawnfetch needs, each only when it is missing. Nothing is
# fetched from anywhere but Debian's own archive.
#
#   scripts/install-deps.sh              what building and running need (scripts/start.sh)
#   scripts/install-deps.sh --tests      that, and what the tests need besides (scripts/test.sh)
#   scripts/install-deps.sh PACKAGE...   these packages instead (the benchmark's tools)
set -euo pipefail

# Building, packaging and running. One package a line.
build_packages=(
    build-essential
    cmake
    ninja-build
    pkg-config
    qt6-base-dev
    qt6-svg-dev
    libx11-dev
    libsodium-dev
    libsecret-1-dev
    libssl-dev
    libsystemd-dev  # sd-bus: the terminal program's bus calls, without Qt
    ca-certificates # the trust store that https downloads are verified against
    librsvg2-bin    # rsvg-convert draws the icon's PNG sizes
    xvfb            # scripts/start.sh starts the program under Xvfb where there is no display
    xauth
    dbus-daemon     # and under dbus-run-session where there is no session bus
)

# The tests, on top of the above. One package a line.
test_packages=(
    googletest
    libgtest-dev
    libgmock-dev
    clang           # the fuzz targets
    clang-format    # scripts/check-format.sh
    clang-tidy      # the static analysis over the product sources
    dbus            # a private session bus with a real keyring
    dbus-x11
    gnome-keyring
    nginx-light     # the servers the tests fetch from
    lighttpd
    squid
    vsftpd
    python3
    python3-pyftpdlib
    openssl         # the tests' certificate authority
    libcap2-bin     # setcap gives the wake-up helper its capability in its tests
    python3-dbusmock    # logind and the notification service on private buses
    desktop-file-utils  # desktop-file-validate
    appstream           # appstreamcli validate
    man-db              # man renders the manual pages
    groff-base
    at-spi2-core        # the accessibility bus the screen-reader tests listen on
    faketime            # the terminal program's stop time, run minutes ahead of the clock
    nodejs              # the browser extension's script, run with stand-ins for the browser
    chromium            # and loaded in a real browser, headless
)

# FTP servers the tests also fetch from. Debian installs only one FTP server at a time (each
# provides ftp-server and conflicts with the others, and vsftpd above is the one), so these are
# fetched from Debian's archive as they are and unpacked, never configured or started as
# services, under unpacked_root; their libraries are installed as usual. The tests start them
# from there (tests/support/servers/).
unpacked_test_packages=(
    pure-ftpd
    proftpd-core
)
unpacked_root=/opt/dawnfetch-test-servers

if [ $# -gt 0 ] && [ "$1" = --tests ]; then
    packages=("${build_packages[@]}" "${test_packages[@]}")
elif [ $# -gt 0 ]; then
    packages=("$@")
else
    packages=("${build_packages[@]}")
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

unpack=()
if [ $# -gt 0 ] && [ "$1" = --tests ]; then
    for package in "${unpacked_test_packages[@]}"; do
        if [ ! -f "$unpacked_root/.unpacked/$package" ]; then
            unpack+=("$package")
        fi
    done
fi

if [ ${#missing[@]} -eq 0 ] && [ ${#unpack[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ${#unpack[@]} -gt 0 ]; then
    echo "Unpacking into $unpacked_root: ${unpack[*]}"
    download_dir=$(mktemp -d)
    trap 'rm -rf "$download_dir"' EXIT
    (cd "$download_dir" && apt-get download "${unpack[@]}")
    for deb in "$download_dir"/*.deb; do
        # The libraries the program links: every dependency named lib…, without its version,
        # that is not installed yet (one that is stays at its version).
        libraries=()
        for library in $(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed -e 's/(.*)//' \
            -e 's/ //g' | grep '^lib' || true); do
            if ! dpkg-query -W -f='${Status}' "$library" 2>/dev/null \
                | grep -q 'install ok installed'; then
                libraries+=("$library")
            fi
        done
        if [ ${#libraries[@]} -gt 0 ]; then
            "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${libraries[@]}"
        fi
        "${sudo_cmd[@]}" dpkg-deb -x "$deb" "$unpacked_root"
    done
    "${sudo_cmd[@]}" mkdir -p "$unpacked_root/.unpacked"
    for package in "${unpack[@]}"; do
        "${sudo_cmd[@]}" touch "$unpacked_root/.unpacked/$package"
    done
fi
