#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz and runs each of them from its committed seeds for FUZZ_SECONDS (30 unless told),
# the four side by side, with at most 10 seconds for any one input. A crash, a hang, a leak or
# any sanitizer report fails the run; the input that caused it is left in
# build-fuzz/artifacts/. What a run finds stays in build-fuzz/corpus/, out of the tree.
#
#   tests/fuzz/run.sh
#   FUZZ_SECONDS=300 tests/fuzz/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${FUZZ_SECONDS:-30}
build=build-fuzz
targets=(address_parser http_header_phase ftp_reply digest_fields)

echo "== $build"
CXX=clang++ cmake -S tests/fuzz -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)"

rm -rf "$build/artifacts" "$build/logs"
mkdir -p "$build/artifacts" "$build/logs"
pids=()
for target in "${targets[@]}"; do
    mkdir -p "$build/corpus/$target"
    # The first folder takes what the run finds; the seeds are only read.
    "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
        "$build/corpus/$target" "tests/fuzz/seeds/$target" >"$build/logs/$target.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$target.log")
        echo "fuzz $target: passed, ${runs:-?} inputs in ${seconds} s"
    else
        failed=1
        echo "fuzz $target: FAILED"
        tail -n 60 "$build/logs/$target.log"
        ls "$build/artifacts/$target-"* 2>/dev/null || true
    fi
done
if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "All fuzz targets passed."
