#!/usr/bin/env bash
# Builds Dawnfetch and starts it; with no display, under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build --target dawnfetch

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting Dawnfetch under Xvfb."
    exec xvfb-run -a build/app/dawnfetch "$@"
fi
exec build/app/dawnfetch "$@"
