#!/usr/bin/env bash
# Builds Dawnfetch and runs every test: first a check of the C++ sources' layout; then a plain
# build, and clang-tidy over its product sources; then a Release build of everything, from which
# the Debian package is made and checked; then the same tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer, then the threaded ones with ThreadSanitizer, then the fuzz targets
# for a bounded time. Every build treats warnings as errors, and so does the analysis.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --tests
scripts/check-format.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
export QT_QPA_PLATFORM=offscreen

# run_build DIR [ctest options --] [cmake options]
run_build() {
    local dir=$1
    shift
    local ctest_options=()
    if [[ " $* " == *" -- "* ]]; then
        while [ "$1" != "--" ]; do
            ctest_options+=("$1")
            shift
        done
        shift
    fi
    echo "== $dir"
    cmake -S . -B "$dir" -G Ninja -DBUILD_TESTING=ON -DDAWNFETCH_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" -j "$jobs" --timeout 600 "${ctest_options[@]}"
}

run_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The static analysis, once, over the product sources of that build as its
# compile_commands.json lists them: every source but the tests' and the generated ones in the
# build folder (moc's). .clang-tidy names the checks, and any finding fails the run.
echo "== clang-tidy"
run_clang_tidy=$(command -v run-clang-tidy || command -v run-clang-tidy-14)
product="^$PWD/(?!tests/|build)"
# The build's own commands carry GCC's options, some of which clang does not know.
if ! "$run_clang_tidy" -j "$jobs" -p build -quiet -extra-arg=-Wno-unknown-warning-option \
    "$product" >build/clang-tidy.log 2>&1; then
    grep -v -e '^clang-tidy' -e 'warnings generated' build/clang-tidy.log || true
    echo "clang-tidy: failed (the whole output is in build/clang-tidy.log)"
    exit 1
fi
echo "clang-tidy: passed, $(grep -c '^clang-tidy' build/clang-tidy.log) files"

# The Release build, the tests compiled too (they ran above), and the package made from it.
echo "== build-package"
scripts/package.sh -DBUILD_TESTING=ON -DDAWNFETCH_WERROR=ON
tests/packaging/check_package.sh build-package/dawnfetch_*.deb

# The sanitizer builds run the fault soak with fewer jobs, to keep their time down.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
DAWNFETCH_SOAK_JOBS=400 \
    run_build build-asan -DCMAKE_BUILD_TYPE=Debug "-DDAWNFETCH_SANITIZE=address;undefined"

# The tests that run threads against each other (the worker and its servers, the fault soak),
# once more under ThreadSanitizer; tests/tsan.supp leaves out what Qt, which is not built for it,
# does inside.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions="$PWD/tests/tsan.supp" \
DAWNFETCH_SOAK_JOBS=300 \
    run_build build-tsan -L 'thread|soak' --no-tests=ignore -- -DCMAKE_BUILD_TYPE=Debug -DDAWNFETCH_SANITIZE=thread

# The fuzz targets, built with clang's libFuzzer and both sanitizers, about 30 seconds each.
tests/fuzz/run.sh

echo "All tests passed, the package, the sanitizer builds and the fuzz targets included."
