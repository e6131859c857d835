#!/usr/bin/env bash
# Builds Dawnfetch and its terminal program dawnfetch-cli, and starts Dawnfetch; with no
# display, under Xvfb; with no session bus, with one of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build --target dawnfetch dawnfetch-cli

# With no display under Xvfb, with no session bus under one of its own.
exec scripts/launch.sh build/app/dawnfetch "$@"
