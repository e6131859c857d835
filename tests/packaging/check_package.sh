#!/usr/bin/env bash
# Checks a built Debian package as a user would meet it: its name and its fields, every file at
# its standard place (the two programs, the desktop entry, the AppStream file, the icon drawn and
# in each PNG size, which must be the size its folder says, the manual pages, the copyright
# file, the browser extension with its native messaging host and the host's manifests where
# Firefox, Chromium and Chrome look for them) and nothing outside /usr but those browsers'
# manifests under /etc, which are configuration files; then unpacks it into a temporary root, validates the unpacked
# tree as a software centre reads it, and runs the unpacked programs' --version; last, where it
# runs as root, installs the package with dpkg, checks the wake-up helper's capability and removes
# the package again.
#
#   tests/packaging/check_package.sh build-package/dawnfetch_VERSION_ARCH.deb
set -euo pipefail
cd "$(dirname "$0")/../.."

deb=$1
app_id=com.orrinsoftware.dawnfetch
icon_sizes=(16 22 24 32 36 48 64 72 96 128 192 256 512)

failures=0
fail() {
    echo "package: $*"
    failures=$((failures + 1))
}

version=$(dpkg-deb --field "$deb" Version)
architecture=$(dpkg-deb --field "$deb" Architecture)
if [ "$(basename "$deb")" != "dawnfetch_${version}_${architecture}.deb" ]; then
    fail "$(basename "$deb") is not named dawnfetch_${version}_${architecture}.deb"
fi
depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libqt6widgets6 libsodium23 libsystemd0 libssl3 libcap2-bin; do
    if [[ ", $depends," != *", $library "* && ", $depends," != *", $library,"* ]]; then
        fail "Depends does not name $library: $depends"
    fi
done

expected=(
    ./usr/bin/dawnfetch
    ./usr/bin/dawnfetch-cli
    ./usr/libexec/dawnfetch/dawnfetch-wake-alarm
    ./usr/libexec/dawnfetch/dawnfetch-browser-host
    ./usr/lib/mozilla/native-messaging-hosts/$app_id.json
    ./usr/share/dawnfetch/browser-extension/manifest.json
    ./usr/share/dawnfetch/browser-extension/background.js
    ./usr/share/dawnfetch/browser-extension/icon-48.png
    ./usr/share/dawnfetch/browser-extension/icon-128.png
    ./usr/share/applications/$app_id.desktop
    ./usr/share/metainfo/$app_id.metainfo.xml
    ./usr/share/icons/hicolor/scalable/apps/$app_id.svg
    ./usr/share/man/man1/dawnfetch.1.gz
    ./usr/share/man/man1/dawnfetch-cli.1.gz
    ./usr/share/doc/dawnfetch/copyright
)
for side in "${icon_sizes[@]}"; do
    expected+=("./usr/share/icons/hicolor/${side}x${side}/apps/$app_id.png")
done
listing=$(dpkg-deb --contents "$deb" | awk '{ print $6 }')
for file in "${expected[@]}"; do
    if ! grep -qxF "$file" <<<"$listing"; then
        fail "$file is missing"
    fi
done
# Chromium and Chrome read their hosts' manifests only from /etc.
etc_manifests=(
    ./etc/chromium/native-messaging-hosts/$app_id.json
    ./etc/opt/chrome/native-messaging-hosts/$app_id.json
)
etc_folders=(./etc/ ./etc/chromium/ ./etc/chromium/native-messaging-hosts/ ./etc/opt/
    ./etc/opt/chrome/ ./etc/opt/chrome/native-messaging-hosts/)
for file in "${etc_manifests[@]}"; do
    if ! grep -qxF "$file" <<<"$listing"; then
        fail "$file is missing"
    fi
done
while read -r file; do
    if [[ "$file" != ./usr/* && "$file" != ./ ]] &&
        ! printf '%s\n' "${etc_manifests[@]}" "${etc_folders[@]}" | grep -qxF "$file"; then
        fail "$file lies outside /usr"
    fi
done <<<"$listing"
conffiles=$(dpkg-deb --info "$deb" conffiles 2>/dev/null || true)
for file in "${etc_manifests[@]}"; do
    if ! grep -qxF "${file#.}" <<<"$conffiles"; then
        fail "${file#.} is not a configuration file of the package"
    fi
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg --extract "$deb" "$root"

for side in "${icon_sizes[@]}"; do
    png="$root/usr/share/icons/hicolor/${side}x${side}/apps/$app_id.png"
    [ -f "$png" ] || continue
    # The width and the height stand in the PNG header, at bytes 16 to 23.
    drawn=$(python3 -c 'import struct, sys
header = open(sys.argv[1], "rb").read(24)
print("%dx%d" % struct.unpack(">II", header[16:24]) if header[:8] == b"\x89PNG\r\n\x1a\n" else "none")' "$png")
    if [ "$drawn" != "${side}x${side}" ]; then
        fail "the ${side}x${side} icon is $drawn"
    fi
done

if ! appstreamcli validate-tree --no-net --explain "$root" >"$root.validate" 2>&1; then
    fail "the unpacked tree does not validate: $(cat "$root.validate")"
fi
rm -f "$root.validate"

# The host's manifests name the installed host, and the extension each browser knows ours by.
host=/usr/libexec/dawnfetch/dawnfetch-browser-host
for manifest in "$root/usr/lib/mozilla/native-messaging-hosts/$app_id.json" \
    "$root/etc/chromium/native-messaging-hosts/$app_id.json" \
    "$root/etc/opt/chrome/native-messaging-hosts/$app_id.json"; do
    [ -f "$manifest" ] || continue
    python3 - "$manifest" "$host" "$app_id" <<'PYTHON' || fail "$manifest is not the host's manifest"
import json, sys
manifest = json.load(open(sys.argv[1]))
assert manifest["name"] == sys.argv[3] and manifest["path"] == sys.argv[2]
assert manifest["type"] == "stdio"
if "/mozilla/" in sys.argv[1]:
    assert manifest["allowed_extensions"] == ["dawnfetch@orrinsoftware.com"]
else:
    assert len(manifest["allowed_origins"]) == 1
    assert manifest["allowed_origins"][0].startswith("chrome-extension://")
PYTHON
done
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "the desktop entry is not valid"

for program in dawnfetch dawnfetch-cli; do
    said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --version 2>&1) ||
        fail "the unpacked $program --version failed: $said"
    if [ "$said" != "$program $version" ]; then
        fail "the unpacked $program --version says '$said', not '$program $version'"
    fi
done

# Installed as a user installs it, where this runs as root and no dawnfetch is installed yet: the
# wake-up helper gets its capability, and removing the package takes everything away.
helper=/usr/libexec/dawnfetch/dawnfetch-wake-alarm
if [ "$(id -u)" -ne 0 ]; then
    echo "package: not root, so not installed"
elif dpkg-query --show --showformat='${Status}' dawnfetch 2>/dev/null | grep -q ' installed'; then
    echo "package: dawnfetch is installed on this machine already, so not installed over it"
else
    if dpkg --install "$deb" >"$root.dpkg" 2>&1; then
        capabilities=$(getcap "$helper")
        if [[ "$capabilities" != *"cap_wake_alarm=ep"* ]]; then
            fail "the installed $helper has not the capability cap_wake_alarm: '$capabilities'"
        fi
        dpkg --remove dawnfetch >"$root.dpkg" 2>&1 || fail "dpkg --remove failed: $(cat "$root.dpkg")"
        if [ -e "$helper" ] || [ -e /usr/bin/dawnfetch-cli ]; then
            fail "files of the package are left after dpkg --remove"
        fi
    else
        fail "dpkg --install failed: $(cat "$root.dpkg")"
    fi
    rm -f "$root.dpkg"
fi

if [ "$failures" -ne 0 ]; then
    echo "package $(basename "$deb"): $failures failed"
    exit 1
fi
echo "package $(basename "$deb"): ${#expected[@]} files in place, unpacked programs answer $version"
