#!/usr/bin/env bash
# scripts/start.sh builds both programs before it starts the window: run in a copy of the tree's
# scripts, with stand-ins for the dependencies' installer, cmake and the launcher that record
# what they were asked.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/bin"
cp "$source_dir/scripts/start.sh" "$work/tree/scripts/"
printf '#!/bin/sh\n' >"$work/tree/scripts/install-deps.sh"
printf '#!/bin/sh\necho "launch $*" >>"%s/calls"\n' "$work" >"$work/tree/scripts/launch.sh"
printf '#!/bin/sh\necho "cmake $*" >>"%s/calls"\n' "$work" >"$work/bin/cmake"
chmod +x "$work/tree/scripts/"*.sh "$work/bin/cmake"
PATH="$work/bin:$PATH" "$work/tree/scripts/start.sh" >/dev/null
build=$(grep '^cmake --build ' "$work/calls")
for target in dawnfetch dawnfetch-cli; do
    if ! grep -qE -- "--target( [^ ]+)* $target( |\$)" <<<"$build"; then
        echo "start.sh does not build $target: $build"
        exit 1
    fi
done
grep -q '^launch build/app/dawnfetch$' "$work/calls"
