#!/usr/bin/env bash
# Checks that every C++ source of the project is laid out as .clang-format says. clang-format
# shows each place that differs; `clang-format -i FILE` lays a file out afresh.
set -euo pipefail
cd "$(dirname "$0")/.."

files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # Tracked and new files; a file deleted but not yet committed is left out.
    while IFS= read -r -d '' file; do
        [ -f "$file" ] && files+=("$file")
    done < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')
else
    while IFS= read -r -d '' file; do
        files+=("$file")
    done < <(find . \( -path './build*' -o -path './.cache' -o -path './.git' \) -prune \
        -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
fi

clang-format --dry-run --Werror "${files[@]}"
echo "format: passed, ${#files[@]} files"
