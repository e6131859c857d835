#!/usr/bin/env bash
# Makes the Debian package from a fresh Release build in build-package, and leaves it there:
# build-package/dawnfetch_VERSION_ARCH.deb. Install it with `sudo apt install ./dawnfetch_*.deb`.
#
#   scripts/package.sh                 the programs alone
#   scripts/package.sh CMAKE-OPTION... with these options too (the test command builds the tests
#                                      in the same build, with warnings as errors)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build-package
rm -rf "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/dawnfetch_*.deb
