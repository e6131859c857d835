#!/usr/bin/env bash
# Takes the README's screenshots of the main window (also with a job waiting), the help window,
# the about box, the address book with its entry dialog, the two settings dialogs, the Logins
# dialog and the download list, under Xvfb, into docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build --target dawnfetch_screenshots

mkdir -p docs/screenshots
# A screen of 96 dots per inch, the usual desktop's.
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
    env QT_QPA_PLATFORM=xcb build/tools/dawnfetch_screenshots docs/screenshots
