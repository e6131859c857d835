#!/bin/sh
# Installs the build into a folder of its own and checks that the installed terminal program
# loads no Qt library (nor anything else of the desktop: D-Bus, libsodium, libsecret are loaded
# only when a call needs them), and no OpenSSL, which is loaded at the first secure connection.
#   cli_links_no_qt.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/dawnfetch-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
cli="$prefix/bin/dawnfetch-cli"
[ -x "$cli" ] || { echo "no $cli after installing" >&2; exit 1; }
libraries=$(ldd "$cli")
echo "$libraries"
if echo "$libraries" | grep -Ei 'libQt|libicu|libglib|libdbus|libsystemd|libsodium|libsecret|libssl|libcrypto'; then
    echo "dawnfetch-cli loads the libraries above at start" >&2
    exit 1
fi
"$cli" --version
