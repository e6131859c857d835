#!/usr/bin/env bash
# Downloads one generated file (1 GiB unless SIZE_MIB says otherwise) side by side with
# dawnfetch-cli, wget and curl, over HTTP from nginx and over FTP (active mode) from vsftpd, all on
# loopback and into a tmpfs. After a warm-up round each tool makes RUNS timed runs (5 unless told),
# the tools taking turns; every timed run deletes the target first, inside the measured command,
# and the target is deleted between runs too. Prints, as Markdown, the median wall and CPU seconds
# and the median peak memory of each tool, and the ratios against wget and curl.
#
# It reports; it does not pass or fail, and it is no part of scripts/test.sh. FTP needs root
# (vsftpd, port 21); as a normal user only HTTP is measured.
#
#   bench/run.sh
#   RUNS=9 SIZE_MIB=256 PROTOCOLS=http bench/run.sh
#   DAWNFETCH_CLI=/elsewhere/dawnfetch-cli DAWNFETCH_CLI_LABEL=before bench/run.sh
#                                  (another build, for a before and after)
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
SIZE_MIB=${SIZE_MIB:-1024}
PROTOCOLS=${PROTOCOLS:-http ftp}

scripts/install-deps.sh
scripts/install-deps.sh wget curl time nginx-light vsftpd python3

if [ -n "${DAWNFETCH_CLI:-}" ]; then
    CLI=$(realpath "$DAWNFETCH_CLI")
else
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
    cmake --build build --target dawnfetch-cli >/dev/null
    CLI="$PWD/build/app/dawnfetch-cli"
fi

# shellcheck source=bench/servers.sh
source bench/servers.sh
bench_setup "$SIZE_MIB"
SOURCE_BYTES=$(stat -c %s "$BENCH_SOURCE")
mkdir -p "$BENCH_DIR/results"

TOOLS=(dawnfetch-cli wget curl)

# The command line of tool for protocol (http or ftp), into the array named by $3.
tool_command() {
    local tool=$1 protocol=$2
    local -n out=$3
    local url=$BENCH_HTTP_URL
    [ "$protocol" = ftp ] && url=$BENCH_FTP_URL
    case "$tool:$protocol" in
    dawnfetch-cli:*) out=("$CLI" "$url") ;;
    wget:http) out=(wget -q -O "$BENCH_TARGET" "$url") ;;
    wget:ftp) out=(wget -q --no-passive-ftp -O "$BENCH_TARGET" "$url") ;;
    curl:http) out=(curl -q -s -S -o "$BENCH_TARGET" "$url") ;;
    curl:ftp) out=(curl -q -s -S -P 127.0.0.1 -o "$BENCH_TARGET" "$url") ;;
    esac
}

# One timed run: the delete and the download, measured together. Appends "wall cpu peak_kib" to
# the tool's results unless this is the warm-up, which instead compares the whole file.
timed_run() {
    local tool=$1 protocol=$2 warm_up=$3
    local command=()
    tool_command "$tool" "$protocol" command
    rm -f -- "$BENCH_TARGET"
    if ! bench_env /usr/bin/time -f '%e %U %S %M' -o "$BENCH_DIR/time.out" \
        sh -c 'rm -f -- "$0" && exec "$@"' "$BENCH_TARGET" "${command[@]}" \
        >"$BENCH_DIR/tool.out" 2>&1; then
        cat "$BENCH_DIR/tool.out" >&2
        bench_log "$tool failed on $protocol"
        exit 1
    fi
    local size
    size=$(stat -c %s "$BENCH_TARGET" 2>/dev/null || echo 0)
    if [ "$size" != "$SOURCE_BYTES" ]; then
        bench_log "$tool wrote $size of $SOURCE_BYTES bytes on $protocol"
        exit 1
    fi
    if [ "$warm_up" = 1 ]; then
        if ! cmp -s "$BENCH_SOURCE" "$BENCH_TARGET"; then
            bench_log "$tool's download over $protocol differs from the source"
            exit 1
        fi
    else
        awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$BENCH_DIR/time.out" \
            >>"$BENCH_DIR/results/$protocol.$tool"
    fi
    rm -f -- "$BENCH_TARGET"
}

# The median of column $2 of file $1.
median() {
    cut -d' ' -f"$2" "$1" | sort -g | awk '{ v[NR] = $1 }
        END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'
}

report_protocol() {
    local protocol=$1 label=$2
    declare -A wall cpu peak
    local tool
    for tool in "${TOOLS[@]}"; do
        wall[$tool]=$(median "$BENCH_DIR/results/$protocol.$tool" 1)
        cpu[$tool]=$(median "$BENCH_DIR/results/$protocol.$tool" 2)
        peak[$tool]=$(median "$BENCH_DIR/results/$protocol.$tool" 3)
    done
    echo
    echo "### $label"
    echo
    echo "| tool | wall s | CPU s | peak MiB | wall ÷ wget | wall ÷ curl | CPU ÷ wget | CPU ÷ curl | memory ÷ wget | memory ÷ curl |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    for tool in "${TOOLS[@]}"; do
        printf '| %s | %.2f | %.2f | %.1f | %s | %s | %s | %s | %s | %s |\n' "$tool" \
            "${wall[$tool]}" "${cpu[$tool]}" "$(awk -v k="${peak[$tool]}" 'BEGIN { print k / 1024 }')" \
            "$(ratio "${wall[$tool]}" "${wall[wget]}")" "$(ratio "${wall[$tool]}" "${wall[curl]}")" \
            "$(ratio "${cpu[$tool]}" "${cpu[wget]}")" "$(ratio "${cpu[$tool]}" "${cpu[curl]}")" \
            "$(ratio "${peak[$tool]}" "${peak[wget]}")" "$(ratio "${peak[$tool]}" "${peak[curl]}")"
    done
    local wall_ratio peak_ratio
    wall_ratio=$(ratio "${wall[dawnfetch-cli]}" "${wall[wget]}")
    peak_ratio=$(ratio "${peak[dawnfetch-cli]}" "${peak[curl]}")
    echo
    echo "Goals: wall time at most 1.15 × wget's: $(awk -v r="$wall_ratio" 'BEGIN { print (r <= 1.15) ? "met" : "missed" }') (${wall_ratio} ×);" \
        "peak memory at most curl's: $(awk -v r="$peak_ratio" 'BEGIN { print (r <= 1.00) ? "met" : "missed" }') (${peak_ratio} ×)."
}

protocols=()
for protocol in $PROTOCOLS; do
    if [ "$protocol" = ftp ] && [ -z "$BENCH_FTP_URL" ]; then
        continue
    fi
    protocols+=("$protocol")
done

for protocol in "${protocols[@]}"; do
    bench_log "$protocol: warm-up, then $RUNS runs per tool"
    for tool in "${TOOLS[@]}"; do
        timed_run "$tool" "$protocol" 1
    done
    for round in $(seq "$RUNS"); do
        # The tools take turns, each round starting with the next one.
        for turn in 0 1 2; do
            timed_run "${TOOLS[$(((round + turn) % 3))]}" "$protocol" 0
        done
    done
done

cpu_model=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1)
[ -n "$cpu_model" ] || cpu_model=$(sed -n 's/^model name\t*: //p' /proc/cpuinfo | head -n 1)
echo "## $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
echo "Machine: $(nproc) processors, ${cpu_model:-unknown CPU}, Linux $(uname -r)." \
    "$SIZE_MIB MiB file on a tmpfs, median of $RUNS runs after a warm-up."
echo "Tools: dawnfetch-cli ${DAWNFETCH_CLI_LABEL:-$(git rev-parse --short HEAD 2>/dev/null || echo '?')}," \
    "$(wget --version | head -n 1 | cut -d' ' -f1-3), $(curl --version | head -n 1 | cut -d' ' -f1-2);" \
    "servers: $BENCH_SERVERS."
for protocol in "${protocols[@]}"; do
    case $protocol in
    http) report_protocol http "HTTP from nginx" ;;
    ftp) report_protocol ftp "FTP from vsftpd, active mode (wget --no-passive-ftp, curl -P 127.0.0.1)" ;;
    esac
done
if [[ " $PROTOCOLS " == *" ftp "* ]] && [ -z "$BENCH_FTP_URL" ]; then
    echo
    echo "FTP: not measured (vsftpd needs root)."
fi
