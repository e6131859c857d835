#!/usr/bin/env bash
# Downloads one generated file (1 GiB unless SIZE_MIB says otherwise) side by side with
# dawnfetch-cli, wget, curl and aria2c (one connection), over HTTP from nginx (from 127.0.0.1, and from ::1 where the
# loopback has it), over FTP (passive mode, every tool's default) from vsftpd and over
# HTTPS from nginx (TLS 1.3 with TLS_AES_128_GCM_SHA256 for all, under a certificate authority
# made for the run), all on loopback and into a tmpfs. After a warm-up round each tool makes RUNS
# timed runs (5 unless told), the tools taking turns; every timed run deletes the target first,
# inside the measured command, and the target is deleted between runs too. Prints, as Markdown,
# the median wall and CPU seconds and the median peak memory of each tool, and the ratios against
# wget, curl and aria2c.
#
# Then the list row: LIST_FILES files (1000 unless told) of 10 KiB over HTTP from nginx, one run
# of each tool fetching them all, one after another, from a list: dawnfetch-cli --input, wget -i,
# curl -K and aria2c -j1 -i, RUNS rounds after a warm-up, the tools taking turns. Prints the wall
# time per file, the peak memory, and the system calls per file of one run of each under
# strace -f -c.
#
# Then the resume row: a second file (256 MiB unless CUT_SIZE_MIB says otherwise) over HTTP
# through a relay that closes the first connection once, after 90 % of the file, and counts the
# bytes the server sends through it. Each tool gets one go at it, resuming (or not) as it does:
# dawnfetch-cli with --retries 1, wget -c --tries=2, and curl -C - started again after the cut.
# Prints the bytes on the wire ÷ the file's size. dawnfetch-cli waits out its 60 seconds before
# the retry: it has no option to shorten that wait.
#
# Then the kill row: the same second file over HTTP through the relay (which counts, and never
# cuts), dawnfetch-cli killed with SIGKILL once its part file holds 90 % of the file, then the
# same command again, which goes on from the part file's last checkpoint. Prints the bytes on the
# wire over both runs ÷ the file's size.
#
# Then the record row: dawnfetch-cli over HTTP from nginx as it is, and with the extended
# attribute calls refused (a preloaded library answers ENOTSUP, as a file system without user
# extended attributes does), so that each checkpoint's record goes to the fallback record file;
# RUNS timed runs each after a warm-up, taking turns, and how many record files one run wrote.
#
# Then the checksum row: dawnfetch-cli over HTTP from nginx without and with --checksum (the
# file's SHA-256), RUNS timed runs each after a warm-up, taking turns, beside what `openssl speed`
# gives for hashing that many bytes with SHA-256.
#
# Then the refused row: each tool fetches from a loopback port where nothing listens, STARTS
# times (30 unless told), the tools taking turns; it prints the median wall time of a run (the
# program's start-up, its one refused connection and its end) and the median peak memory.
#
# Each goal is printed as met or missed, against the peers of the same run: a list of small files
# at most 1.2 × wget's wall time per file; HTTP and FTP at most 0.9 × curl's wall time, HTTPS at
# most 0.9 × the fastest peer's; peak memory over HTTP and FTP at most 0.8 × wget's, over HTTPS
# at most wget's; the refused start at most wget's wall time. No system bus is given to any tool,
# so that no sleep lock loads libsystemd. It does not pass or fail, and it is no part of
# scripts/test.sh. FTP needs root
# (vsftpd, port 21); as a normal user it is left out. A dawnfetch-cli that does not speak https
# gets "not supported by this build" in its row, and the others are measured all the same.
#
#   bench/run.sh
#   RUNS=9 SIZE_MIB=256 PROTOCOLS=http bench/run.sh
#   PROTOCOLS="https resume" bench/run.sh
#                                  (PROTOCOLS picks the parts: http http6 ftp https list resume
#                                  kill record checksum refused, the default; http6 is HTTP over
#                                  IPv6)
#   DAWNFETCH_CLI=/elsewhere/dawnfetch-cli DAWNFETCH_CLI_LABEL=before bench/run.sh
#                                  (another build, for a before and after)
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
SIZE_MIB=${SIZE_MIB:-1024}
CUT_SIZE_MIB=${CUT_SIZE_MIB:-256}
STARTS=${STARTS:-30}
LIST_FILES=${LIST_FILES:-1000}
PROTOCOLS=${PROTOCOLS:-http http6 ftp https list resume kill record checksum refused}
# The relay cuts the first connection after this share of the file; the kill row kills there.
CUT_PERCENT=90
for part in $PROTOCOLS; do
    case $part in
    http | http6 | ftp | https | list | resume | kill | record | checksum | refused) ;;
    *)
        echo "bench: unknown part $part in PROTOCOLS (the parts are http http6 ftp https list resume kill record checksum refused)" >&2
        exit 2
        ;;
    esac
done

scripts/install-deps.sh
scripts/install-deps.sh wget curl aria2 strace time nginx-light vsftpd python3 openssl

if [ -n "${DAWNFETCH_CLI:-}" ]; then
    CLI=$(realpath "$DAWNFETCH_CLI")
else
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
    cmake --build build --target dawnfetch-cli >/dev/null
    CLI="$PWD/build/app/dawnfetch-cli"
fi

measures() {
    [[ " $PROTOCOLS " == *" $1 "* ]]
}

cut_size_mib=0
{ measures resume || measures kill; } && cut_size_mib=$CUT_SIZE_MIB

# shellcheck source=bench/servers.sh
source bench/servers.sh
bench_setup "$SIZE_MIB" "$cut_size_mib"
SOURCE_BYTES=$(stat -c %s "$BENCH_SOURCE")
mkdir -p "$BENCH_DIR/results"

TOOLS=(dawnfetch-cli wget curl aria2c)
# The resume and refused rows compare the three tools they were made for.
START_TOOLS=(dawnfetch-cli wget curl)
# The tools measured for a protocol, and why dawnfetch-cli is not among them where it is not.
declare -A TOOLS_OF UNSUPPORTED_OF

# The command line of tool for protocol (http, http6, ftp or https), into the array named by $3. Over
# https every tool trusts the benchmark's authority only. dawnfetch-cli makes no retry there: a
# build that can't fetch it would otherwise wait three minutes before giving up.
tool_command() {
    local tool=$1 protocol=$2
    local -n out=$3
    local url=$BENCH_HTTP_URL
    [ "$protocol" = http6 ] && url=$BENCH_HTTP6_URL
    [ "$protocol" = ftp ] && url=$BENCH_FTP_URL
    [ "$protocol" = https ] && url=$BENCH_HTTPS_URL
    case "$tool:$protocol" in
    dawnfetch-cli:https) out=(env SSL_CERT_FILE="$BENCH_CA_FILE" "$CLI" --retries 0 "$url") ;;
    dawnfetch-cli+sha256:checksum) out=("$CLI" --checksum "sha256:$BENCH_SHA256" "$BENCH_HTTP_URL") ;;
    dawnfetch-cli:record) out=("$CLI" "$BENCH_HTTP_URL") ;;
    dawnfetch-cli+recordfile:record) out=(env LD_PRELOAD="$NO_XATTR_LIBRARY" "$CLI" "$BENCH_HTTP_URL") ;;
    dawnfetch-cli:*) out=("$CLI" "$url") ;;
    wget:http | wget:http6 | wget:ftp) out=(wget -q -O "$BENCH_TARGET" "$url") ;;
    wget:https) out=(wget -q --ca-certificate="$BENCH_CA_FILE" -O "$BENCH_TARGET" "$url") ;;
    curl:http | curl:http6 | curl:ftp) out=(curl -q -s -S -o "$BENCH_TARGET" "$url") ;;
    curl:https) out=(env SSL_CERT_FILE="$BENCH_CA_FILE" curl -q -s -S -o "$BENCH_TARGET" "$url") ;;
    # One connection, no preallocation, as the others write.
    aria2c:*)
        out=(aria2c -q -x1 -s1 -j1 --file-allocation=none --allow-overwrite=true
            --auto-file-renaming=false --ca-certificate="$BENCH_CA_FILE"
            -d "$(dirname "$BENCH_TARGET")" -o "$(basename "$BENCH_TARGET")" "$url")
        ;;
    esac
}

# Whether this dawnfetch-cli fetches https, tried on a small file. Sets UNSUPPORTED_OF[https] to
# the reason when it does not; a build that tries TLS and fails stops the benchmark with its
# output, as any tool's failure does.
probe_dawnfetch_https() {
    local status=0 log_lines
    log_lines=$(wc -l <"$BENCH_TLS_LOG" 2>/dev/null || echo 0)
    bench_env env SSL_CERT_FILE="$BENCH_CA_FILE" "$CLI" --retries 0 "$BENCH_HTTPS_PROBE_URL" \
        >"$BENCH_DIR/tool.out" 2>&1 </dev/null || status=$?
    local fetched=0
    cmp -s "$BENCH_DIR/www/probe.bin" "$BENCH_DIR/home/Desktop/probe.bin" && fetched=1
    rm -f -- "$BENCH_DIR"/home/Desktop/probe*
    if [ "$status" = 0 ] && [ "$fetched" = 1 ]; then
        return 0
    fi
    # nginx logs a plain HTTP request on its TLS port with no protocol, "- - 400", once it has
    # answered it: give it a moment.
    local plain=0 _
    for _ in $(seq 10); do
        if tail -n +"$((log_lines + 1))" "$BENCH_TLS_LOG" 2>/dev/null | grep -q '^- - 400 '; then
            plain=1
            break
        fi
        sleep 0.1
    done
    if [ "$status" = 2 ]; then
        UNSUPPORTED_OF[https]="not supported by this build (it refuses https:// addresses)"
    elif [ "$plain" = 1 ]; then
        UNSUPPORTED_OF[https]="not supported by this build (it sends plain HTTP to the https port)"
    else
        cat "$BENCH_DIR/tool.out" >&2
        bench_log "dawnfetch-cli failed on https (exit status $status)"
        exit 1
    fi
    bench_log "dawnfetch-cli: https ${UNSUPPORTED_OF[https]}"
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

# The resume row's go of one tool: the relay in front of nginx, the tool (and, for curl, the same
# command again once the cut has ended the first), then the relay's count. Writes
# "bytes connections range after wall cpu peak_kib" as the tool's result, where range is the
# Range value of the first request after the cut, or "-" when the tool asked for the whole file
# again, and after is the number of bytes that came on the connection after the cut.
resume_run() {
    local tool=$1
    local stats=$BENCH_DIR/relay.stats port_file=$BENCH_DIR/relay.port
    rm -f -- "$BENCH_CUT_TARGET" "$BENCH_CUT_TARGET.part" "$stats" "$port_file"
    setsid python3 bench/cut_relay.py "$BENCH_HTTP_PORT" "$CUT_BYTES" "$stats" "$port_file" \
        </dev/null >"$BENCH_DIR/relay.out" 2>&1 &
    local relay=$!
    BENCH_PIDS+=("$relay")
    local _
    for _ in $(seq 100); do
        [ -s "$port_file" ] && break
        sleep 0.1
    done
    if [ ! -s "$port_file" ]; then
        cat "$BENCH_DIR/relay.out" >&2
        bench_log "the relay did not come up"
        exit 1
    fi
    local url
    url="http://127.0.0.1:$(cat "$port_file")$BENCH_CUT_PATH"
    local command=()
    case $tool in
    dawnfetch-cli) command=("$CLI" --retries 1 "$url") ;;
    wget) command=(wget -q -c --tries=2 --waitretry=0 -O "$BENCH_CUT_TARGET" "$url") ;;
    # curl's own --retry throws away what the cut attempt wrote; -C - resumes only when curl is
    # started again, as a user does.
    curl) command=(sh -c 'curl -q -s -S -C - -o "$0" "$1" 2>/dev/null || exec curl -q -s -S -C - -o "$0" "$1"'
        "$BENCH_CUT_TARGET" "$url") ;;
    esac
    local status=0
    bench_env /usr/bin/time -f '%e %U %S %M' -o "$BENCH_DIR/time.out" "${command[@]}" \
        >"$BENCH_DIR/tool.out" 2>&1 </dev/null || status=$?
    kill -TERM -- "-$relay" 2>/dev/null || true
    wait "$relay" 2>/dev/null || true
    local pid kept=()
    for pid in "${BENCH_PIDS[@]}"; do
        [ "$pid" = "$relay" ] || kept+=("$pid")
    done
    BENCH_PIDS=("${kept[@]}")
    if [ "$status" != 0 ]; then
        cat "$BENCH_DIR/tool.out" >&2
        bench_log "$tool failed on the cut download (exit status $status)"
        exit 1
    fi
    if ! cmp -s "$BENCH_CUT_SOURCE" "$BENCH_CUT_TARGET"; then
        bench_log "$tool's cut and resumed download differs from the source"
        exit 1
    fi
    if [ ! -s "$stats" ] || [ "$(awk 'NR == 1 { print $2 }' "$stats")" != cut ]; then
        cat "$stats" >&2 || true
        bench_log "the relay did not cut $tool's first connection"
        exit 1
    fi
    local bytes connections range after times
    bytes=$(awk '{ sum += $1 } END { printf "%d", sum }' "$stats")
    connections=$(wc -l <"$stats")
    range=$(awk 'NR == 2 { print $3 }' "$stats")
    after=$(awk 'NR == 2 { print $1 }' "$stats")
    times=$(awk '{ printf "%s %.2f %s", $1, $2 + $3, $4 }' "$BENCH_DIR/time.out")
    echo "$bytes $connections ${range:--} ${after:-0} $times" >"$BENCH_DIR/results/resume.$tool"
    rm -f -- "$BENCH_CUT_TARGET" "$BENCH_CUT_TARGET.part"
}

# Thousands separated by commas.
grouped() {
    echo "$1" | sed ':a; s/\B[0-9]\{3\}\>/,&/; ta'
}

report_resume() {
    local label
    echo
    echo "### Resuming: $CUT_SIZE_MIB MiB over HTTP from nginx, cut once at $CUT_PERCENT %"
    echo
    echo "A relay in front of nginx closes the first connection after $(grouped "$CUT_BYTES") bytes and" \
        "counts what the server sends through it, headers included."
    echo
    echo "| tool | bytes on the wire | ÷ file size | connections | resumed | wall s | CPU s | peak MiB |"
    echo "|---|---:|---:|---:|---|---:|---:|---:|"
    local tool bytes connections range after wall cpu peak resumed
    for tool in "${START_TOOLS[@]}"; do
        read -r bytes connections range after wall cpu peak <"$BENCH_DIR/results/resume.$tool"
        case $tool in
        dawnfetch-cli) label='dawnfetch-cli `--retries 1`' ;;
        wget) label='wget `-c --tries=2`' ;;
        curl) label='curl `-C -`, started again after the cut' ;;
        esac
        if [ "$range" != - ] && [ "$after" -lt "$CUT_SOURCE_BYTES" ]; then
            resumed="yes (\`Range: $range\`)"
        elif [ "$range" != - ]; then
            resumed="no: asked for \`Range: $range\` and got the whole file again"
        elif [ "$tool" = dawnfetch-cli ]; then
            resumed="no: not supported by this build (the retry starts again from byte 0)"
        else
            resumed="no (started again from byte 0)"
        fi
        printf '| %s | %s | %s | %s | %s | %.2f | %.2f | %.1f |\n' "$label" "$(grouped "$bytes")" \
            "$(ratio "$bytes" "$CUT_SOURCE_BYTES")" "$connections" "$resumed" "$wall" "$cpu" \
            "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')"
    done
    read -r bytes _ <"$BENCH_DIR/results/resume.dawnfetch-cli"
    local wire_ratio
    wire_ratio=$(ratio "$bytes" "$CUT_SOURCE_BYTES")
    echo
    echo "dawnfetch-cli's wall time holds the 60 seconds it waits before a retry."
    echo "Goal: bytes on the wire at most 1.1 × the file's size:" \
        "$(awk -v r="$wire_ratio" 'BEGIN { print (r <= 1.10) ? "met" : "missed" }') (${wire_ratio} ×)."
}

# Starts the counting relay in front of nginx (it cuts nothing: CUT_BYTES past the file), and
# sets RELAY_PID and RELAY_URL for the second file.
start_counting_relay() {
    local stats=$BENCH_DIR/relay.stats port_file=$BENCH_DIR/relay.port
    rm -f -- "$stats" "$port_file"
    setsid python3 bench/cut_relay.py "$BENCH_HTTP_PORT" "$((CUT_SOURCE_BYTES * 4))" "$stats" \
        "$port_file" </dev/null >"$BENCH_DIR/relay.out" 2>&1 &
    RELAY_PID=$!
    BENCH_PIDS+=("$RELAY_PID")
    local _
    for _ in $(seq 100); do
        [ -s "$port_file" ] && break
        sleep 0.1
    done
    if [ ! -s "$port_file" ]; then
        cat "$BENCH_DIR/relay.out" >&2
        bench_log "the relay did not come up"
        exit 1
    fi
    RELAY_URL="http://127.0.0.1:$(cat "$port_file")$BENCH_CUT_PATH"
}

stop_relay() {
    kill -TERM -- "-$RELAY_PID" 2>/dev/null || true
    wait "$RELAY_PID" 2>/dev/null || true
    local pid kept=()
    for pid in "${BENCH_PIDS[@]}"; do
        [ "$pid" = "$RELAY_PID" ] || kept+=("$pid")
    done
    BENCH_PIDS=("${kept[@]}")
}

# The kill row: dawnfetch-cli killed with SIGKILL at 90 % of the file (a watcher looks at the
# part file's size every few microseconds), then the same command again, timed. Writes
# "bytes connections kept_at_kill wall cpu peak_kib" as the result.
kill_run() {
    rm -f -- "$BENCH_CUT_TARGET" "$BENCH_CUT_TARGET.part"
    start_counting_relay
    local threshold=$((CUT_SOURCE_BYTES * CUT_PERCENT / 100))
    bench_env "$CLI" --retries 0 "$RELAY_URL" >"$BENCH_DIR/tool.out" 2>&1 </dev/null &
    local first=$!
    # The background job is the shell that runs bench_env; dawnfetch-cli is its child.
    python3 - "$BENCH_CUT_TARGET.part" "$threshold" "$first" <<'PY'
import os, signal, sys, time
part, threshold, shell = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
deadline = time.monotonic() + 600
program = None
while time.monotonic() < deadline:
    if program is None:
        try:
            with open(f"/proc/{shell}/task/{shell}/children") as children:
                found = children.read().split()
            program = int(found[0]) if found else None
        except FileNotFoundError:
            break
    try:
        if program is not None and os.stat(part).st_size >= threshold:
            os.kill(program, signal.SIGKILL)
            break
    except FileNotFoundError:
        pass
    time.sleep(0.00001)
PY
    wait "$first" 2>/dev/null || true
    local kept
    kept=$(stat -c %s "$BENCH_CUT_TARGET.part" 2>/dev/null || echo 0)
    if [ -e "$BENCH_CUT_TARGET" ] || [ "$kept" = 0 ]; then
        stop_relay
        bench_log "dawnfetch-cli was not killed in the middle of the file (kept $kept bytes)"
        exit 1
    fi
    local status=0
    bench_env /usr/bin/time -f '%e %U %S %M' -o "$BENCH_DIR/time.out" "$CLI" --retries 0 \
        "$RELAY_URL" >"$BENCH_DIR/tool.out" 2>&1 </dev/null || status=$?
    stop_relay
    if [ "$status" != 0 ] || ! cmp -s "$BENCH_CUT_SOURCE" "$BENCH_CUT_TARGET"; then
        cat "$BENCH_DIR/tool.out" >&2
        bench_log "dawnfetch-cli's killed and resumed download failed or differs from the source"
        exit 1
    fi
    local stats=$BENCH_DIR/relay.stats bytes connections times
    bytes=$(awk '{ sum += $1 } END { printf "%d", sum }' "$stats")
    connections=$(wc -l <"$stats")
    times=$(awk '{ printf "%s %.2f %s", $1, $2 + $3, $4 }' "$BENCH_DIR/time.out")
    echo "$bytes $connections $kept $times" >"$BENCH_DIR/results/kill.dawnfetch-cli"
    rm -f -- "$BENCH_CUT_TARGET" "$BENCH_CUT_TARGET.part"
}

report_kill() {
    local bytes connections kept wall cpu peak wire_ratio
    read -r bytes connections kept wall cpu peak <"$BENCH_DIR/results/kill.dawnfetch-cli"
    wire_ratio=$(ratio "$bytes" "$CUT_SOURCE_BYTES")
    echo
    echo "### Killed at $CUT_PERCENT % and run again: $CUT_SIZE_MIB MiB over HTTP from nginx"
    echo
    echo "dawnfetch-cli killed with SIGKILL once its part file held $(grouped "$kept") bytes, then the" \
        "same command again; a relay counts what the server sends over both runs, headers included."
    echo
    echo "| bytes on the wire | ÷ file size | connections | second run's wall s | CPU s | peak MiB |"
    echo "|---:|---:|---:|---:|---:|---:|"
    printf '| %s | %s | %s | %.2f | %.2f | %.1f |\n' "$(grouped "$bytes")" "$wire_ratio" \
        "$connections" "$wall" "$cpu" "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')"
    echo
    echo "Goal: bytes on the wire at most 1.1 × the file's size:" \
        "$(awk -v r="$wire_ratio" 'BEGIN { print (r <= 1.10) ? "met" : "missed" }') (${wire_ratio} ×)."
}

# A library that refuses the extended attribute calls of the part file, as a file system without
# user extended attributes does, into NO_XATTR_LIBRARY.
build_no_xattr_library() {
    NO_XATTR_LIBRARY=$BENCH_DIR/no-xattr.so
    cat >"$BENCH_DIR/no-xattr.c" <<'C'
#include <errno.h>
#include <stddef.h>
#include <sys/types.h>
int fsetxattr(int fd, const char *name, const void *value, size_t size, int flags)
{
    (void)fd, (void)name, (void)value, (void)size, (void)flags;
    errno = ENOTSUP;
    return -1;
}
ssize_t fgetxattr(int fd, const char *name, void *value, size_t size)
{
    (void)fd, (void)name, (void)value, (void)size;
    errno = ENOTSUP;
    return -1;
}
int fremovexattr(int fd, const char *name)
{
    (void)fd, (void)name;
    errno = ENOTSUP;
    return -1;
}
C
    cc -shared -fPIC -O2 -o "$NO_XATTR_LIBRARY" "$BENCH_DIR/no-xattr.c"
}

# How many record files one run of the variant wrote: the renames into the record folder.
record_writes() {
    local variant=$1 command=()
    tool_command "$variant" record command
    rm -f -- "$BENCH_TARGET"
    bench_env strace -f -e trace=rename,renameat,renameat2 -o "$BENCH_DIR/strace.out" \
        "${command[@]}" >"$BENCH_DIR/tool.out" 2>&1 </dev/null || true
    grep -c 'Dawnfetch/parts/' "$BENCH_DIR/strace.out" >"$BENCH_DIR/results/record-writes.$variant" || true
    rm -f -- "$BENCH_TARGET"
}

report_record() {
    local plain fallback
    plain=$(median "$BENCH_DIR/results/record.dawnfetch-cli" 1)
    fallback=$(median "$BENCH_DIR/results/record.dawnfetch-cli+recordfile" 1)
    echo
    echo "### Checkpoint records: $SIZE_MIB MiB over HTTP from nginx, median of $RUNS runs"
    echo
    echo "| dawnfetch-cli | wall s | CPU s | peak MiB | record files written |"
    echo "|---|---:|---:|---:|---:|"
    local variant label
    for variant in dawnfetch-cli dawnfetch-cli+recordfile; do
        label='the record in the part file'"'"'s extended attribute'
        [ "$variant" = dawnfetch-cli ] || label='the fallback record file (attributes refused)'
        printf '| %s | %.2f | %.2f | %.1f | %s |\n' "$label" \
            "$(median "$BENCH_DIR/results/record.$variant" 1)" \
            "$(median "$BENCH_DIR/results/record.$variant" 2)" \
            "$(awk -v k="$(median "$BENCH_DIR/results/record.$variant" 3)" 'BEGIN { print k / 1024 }')" \
            "$(cat "$BENCH_DIR/results/record-writes.$variant")"
    done
    echo
    echo "The fallback record file is written when the file opens, at most every 10 seconds, and" \
        "when the attempt lets go of the file."
    echo "Wall time with the fallback ÷ with the attribute: $(ratio "$fallback" "$plain") ×."
}

report_checksum() {
    local plain with hash_seconds goal
    plain=$(median "$BENCH_DIR/results/checksum.dawnfetch-cli" 1)
    with=$(median "$BENCH_DIR/results/checksum.dawnfetch-cli+sha256" 1)
    hash_seconds=$(awk -v b="$SOURCE_BYTES" -v s="$HASH_BYTES_PER_SECOND" 'BEGIN { printf "%.2f", b / s }')
    goal=$(awk -v p="$plain" -v h="$hash_seconds" 'BEGIN { printf "%.2f", 1.10 * (p + h) }')
    echo
    echo "### A checked download: $SIZE_MIB MiB over HTTP from nginx, median of $RUNS runs"
    echo
    echo "| dawnfetch-cli | wall s | CPU s | peak MiB |"
    echo "|---|---:|---:|---:|"
    local variant label
    for variant in dawnfetch-cli dawnfetch-cli+sha256; do
        label='without a checksum'
        [ "$variant" = dawnfetch-cli ] || label='`--checksum sha256:…`'
        printf '| %s | %.2f | %.2f | %.1f |\n' "$label" \
            "$(median "$BENCH_DIR/results/checksum.$variant" 1)" \
            "$(median "$BENCH_DIR/results/checksum.$variant" 2)" \
            "$(awk -v k="$(median "$BENCH_DIR/results/checksum.$variant" 3)" 'BEGIN { print k / 1024 }')"
    done
    echo
    echo "\`openssl speed -evp sha256\` hashes those bytes in $hash_seconds s" \
        "($(awk -v s="$HASH_BYTES_PER_SECOND" 'BEGIN { printf "%.0f", s / 1048576 }') MiB/s)."
    echo "Goal: with the checksum at most 1.1 × (the time without it + the hashing), $goal s:" \
        "$(awk -v w="$with" -v g="$goal" 'BEGIN { print (w <= g) ? "met" : "missed" }') ($with s)."
}

# One run of the refused row: the tool against a port where nothing listens. Appends "wall_ms
# peak_kib" to its results; the wall time is taken around the tool alone, the peak by time(1).
refused_run() {
    local tool=$1 url="http://127.0.0.1:$REFUSED_PORT/nothing.bin"
    local command=()
    case $tool in
    dawnfetch-cli) command=("$CLI" --retries 0 "$url") ;;
    wget) command=(wget -q --tries=1 -O "$BENCH_TARGET" "$url") ;;
    curl) command=(curl -q -s -o "$BENCH_TARGET" "$url") ;;
    esac
    local started ended
    started=$EPOCHREALTIME
    bench_env /usr/bin/time -f '%M' -o "$BENCH_DIR/time.out" "${command[@]}" \
        >"$BENCH_DIR/tool.out" 2>&1 </dev/null || true
    ended=$EPOCHREALTIME
    rm -f -- "$BENCH_TARGET"
    echo "$(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.2f", (b - a) * 1000 }')" \
        "$(tail -n 1 "$BENCH_DIR/time.out")" >>"$BENCH_DIR/results/refused.$tool"
}

report_refused() {
    declare -A wall peak
    local tool
    for tool in "${START_TOOLS[@]}"; do
        wall[$tool]=$(median "$BENCH_DIR/results/refused.$tool" 1)
        peak[$tool]=$(median "$BENCH_DIR/results/refused.$tool" 2)
    done
    echo
    echo "### Nothing listening: start-up and peak memory, median of $STARTS runs"
    echo
    echo "| tool | wall ms | peak MiB | wall ÷ wget | memory ÷ wget |"
    echo "|---|---:|---:|---:|---:|"
    for tool in "${START_TOOLS[@]}"; do
        printf '| %s | %.1f | %.1f | %s | %s |\n' "$tool" "${wall[$tool]}" \
            "$(awk -v k="${peak[$tool]}" 'BEGIN { print k / 1024 }')" \
            "$(ratio "${wall[$tool]}" "${wall[wget]}")" "$(ratio "${peak[$tool]}" "${peak[wget]}")"
    done
    local wall_ratio
    wall_ratio=$(ratio "${wall[dawnfetch-cli]}" "${wall[wget]}")
    echo
    echo "Goal: start-up at most wget's: $(awk -v r="$wall_ratio" 'BEGIN { print (r <= 1.00) ? "met" : "missed" }') (${wall_ratio} ×)."
}

# Whether ratio $1 is at most $2: "met" or "missed".
verdict() {
    awk -v r="$1" -v g="$2" 'BEGIN { print (r != "-" && r <= g) ? "met" : "missed" }'
}

report_protocol() {
    local protocol=$1 label=$2
    declare -A wall cpu peak
    local tool measured=" ${TOOLS_OF[$protocol]} "
    for tool in ${TOOLS_OF[$protocol]}; do
        wall[$tool]=$(median "$BENCH_DIR/results/$protocol.$tool" 1)
        cpu[$tool]=$(median "$BENCH_DIR/results/$protocol.$tool" 2)
        peak[$tool]=$(median "$BENCH_DIR/results/$protocol.$tool" 3)
    done
    echo
    echo "### $label"
    echo
    echo "| tool | wall s | CPU s | peak MiB | wall ÷ wget | wall ÷ curl | wall ÷ aria2c | CPU ÷ curl | memory ÷ wget | memory ÷ curl |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    for tool in "${TOOLS[@]}"; do
        if [[ "$measured" != *" $tool "* ]]; then
            echo "| $tool | ${UNSUPPORTED_OF[$protocol]} | | | | | | | | |"
            continue
        fi
        printf '| %s | %.2f | %.2f | %.1f | %s | %s | %s | %s | %s | %s |\n' "$tool" \
            "${wall[$tool]}" "${cpu[$tool]}" "$(awk -v k="${peak[$tool]}" 'BEGIN { print k / 1024 }')" \
            "$(ratio "${wall[$tool]}" "${wall[wget]}")" "$(ratio "${wall[$tool]}" "${wall[curl]}")" \
            "$(ratio "${wall[$tool]}" "${wall[aria2c]}")" "$(ratio "${cpu[$tool]}" "${cpu[curl]}")" \
            "$(ratio "${peak[$tool]}" "${peak[wget]}")" "$(ratio "${peak[$tool]}" "${peak[curl]}")"
    done
    if [ "$protocol" = https ]; then
        echo
        echo "Negotiated: $(awk '$3 == 200 { print $1 " " $2 }' "$BENCH_TLS_LOG" | sort | uniq -c |
            awk '{ printf "%s%s %s on %d requests", (NR > 1 ? "; " : ""), $2, $3, $1 }')."
    fi
    echo
    if [[ "$measured" != *" dawnfetch-cli "* ]]; then
        echo "Goals: not measured."
        return
    fi
    # Wall time: at most 0.9 × curl's in the clear, 0.9 × the fastest peer's over TLS. Peak
    # memory: at most 0.8 × wget's in the clear, at most wget's over TLS.
    local against=curl fastest peer_wall wall_ratio peak_ratio peak_goal=0.80
    if [ "$protocol" = https ]; then
        peak_goal=1.00
        for tool in wget curl aria2c; do
            if [ -z "${fastest:-}" ] || awk -v a="${wall[$tool]}" -v b="${wall[$fastest]}" 'BEGIN { exit !(a < b) }'; then
                fastest=$tool
            fi
        done
        against=$fastest
    fi
    peer_wall=${wall[$against]}
    wall_ratio=$(ratio "${wall[dawnfetch-cli]}" "$peer_wall")
    peak_ratio=$(ratio "${peak[dawnfetch-cli]}" "${peak[wget]}")
    local wall_words="0.9 × curl's"
    [ "$protocol" = https ] && wall_words="0.9 × the fastest peer's ($against)"
    echo "Goals: wall time at most $wall_words: $(verdict "$wall_ratio" 0.90) (${wall_ratio} ×);" \
        "peak memory at most $([ "$protocol" = https ] && echo "wget's" || echo "0.8 × wget's"):" \
        "$(verdict "$peak_ratio" "$peak_goal") (${peak_ratio} × wget's)."
}

# The list row's files, named fNNNN.bin, LIST_KIB KiB each, and the lists that name them for each
# tool: one address a line for dawnfetch-cli, wget and aria2c, a url and output pair for curl.
LIST_KIB=10
list_setup() {
    mkdir -p "$BENCH_DIR/www/list"
    local i name port
    port=$BENCH_HTTP_PORT
    : >"$BENCH_DIR/list.txt"
    : >"$BENCH_DIR/list.curl"
    for i in $(seq -f '%04g' "$LIST_FILES"); do
        name=f$i.bin
        head -c "$((LIST_KIB * 1024))" /dev/urandom >"$BENCH_DIR/www/list/$name"
        echo "http://127.0.0.1:$port/list/$name" >>"$BENCH_DIR/list.txt"
        printf 'url = "http://127.0.0.1:%s/list/%s"\noutput = "%s/%s"\n' "$port" "$name" \
            "$(dirname "$BENCH_TARGET")" "$name" >>"$BENCH_DIR/list.curl"
    done
    chmod 644 "$BENCH_DIR"/www/list/*.bin
}

list_command() {
    local tool=$1
    local -n out=$2
    local desktop
    desktop=$(dirname "$BENCH_TARGET")
    case $tool in
    dawnfetch-cli) out=("$CLI" --retries 0 --input "$BENCH_DIR/list.txt") ;;
    wget) out=(wget -q -P "$desktop" -i "$BENCH_DIR/list.txt") ;;
    curl) out=(curl -q -s -S -K "$BENCH_DIR/list.curl") ;;
    aria2c) out=(aria2c -q -j1 -x1 -s1 --file-allocation=none --allow-overwrite=true
        --auto-file-renaming=false -d "$desktop" -i "$BENCH_DIR/list.txt") ;;
    esac
}

# One timed run of the list: the delete of the files the last one wrote and the downloads,
# measured together. Appends "wall cpu peak_kib" to the tool's results unless this is the
# warm-up, which instead compares every file.
list_run() {
    local tool=$1 warm_up=$2 desktop command=()
    desktop=$(dirname "$BENCH_TARGET")
    list_command "$tool" command
    rm -f -- "$desktop"/f*.bin
    # The wall time to the microsecond, taken around the run: time(1)'s hundredths of a second
    # are too coarse for a list that takes a fifth of a second.
    local started ended
    started=$EPOCHREALTIME
    if ! bench_env /usr/bin/time -f '%e %U %S %M' -o "$BENCH_DIR/time.out" \
        sh -c 'rm -f -- "$0"/f*.bin && exec "$@"' "$desktop" "${command[@]}" \
        >"$BENCH_DIR/tool.out" 2>&1 </dev/null; then
        tail -n 20 "$BENCH_DIR/tool.out" >&2
        bench_log "$tool failed on the list"
        exit 1
    fi
    ended=$EPOCHREALTIME
    local count
    count=$(find "$desktop" -name 'f*.bin' -size "$((LIST_KIB * 1024))c" | wc -l)
    if [ "$count" != "$LIST_FILES" ]; then
        bench_log "$tool fetched $count of the list's $LIST_FILES files whole"
        exit 1
    fi
    if [ "$warm_up" = 1 ]; then
        local name
        for name in "$BENCH_DIR"/www/list/*.bin; do
            cmp -s "$name" "$desktop/$(basename "$name")" ||
                { bench_log "$tool's $(basename "$name") differs from the source"; exit 1; }
        done
    else
        awk -v a="$started" -v b="$ended" '{ printf "%.4f %.2f %s\n", b - a, $2 + $3, $4 }' \
            "$BENCH_DIR/time.out" >>"$BENCH_DIR/results/list.$tool"
    fi
    rm -f -- "$desktop"/f*.bin
}

# The system calls of one run of the list under strace -f -c, per file, into the tool's result.
list_syscalls() {
    local tool=$1 desktop command=()
    desktop=$(dirname "$BENCH_TARGET")
    list_command "$tool" command
    rm -f -- "$desktop"/f*.bin
    bench_env strace -f -c -o "$BENCH_DIR/strace.out" "${command[@]}" \
        >"$BENCH_DIR/tool.out" 2>&1 </dev/null || true
    awk -v n="$LIST_FILES" '$NF == "total" { printf "%.1f\n", $4 / n }' "$BENCH_DIR/strace.out" \
        >"$BENCH_DIR/results/list-syscalls.$tool"
    rm -f -- "$desktop"/f*.bin
}

report_list() {
    declare -A wall peak calls
    local tool
    for tool in "${TOOLS[@]}"; do
        wall[$tool]=$(median "$BENCH_DIR/results/list.$tool" 1)
        peak[$tool]=$(median "$BENCH_DIR/results/list.$tool" 3)
        calls[$tool]=$(cat "$BENCH_DIR/results/list-syscalls.$tool")
    done
    echo
    echo "### A list: $LIST_FILES files of $LIST_KIB KiB over HTTP from nginx, one after another"
    echo
    echo "| tool | list | wall s | ms per file | peak MiB | system calls per file | wall ÷ wget | memory ÷ wget |"
    echo "|---|---|---:|---:|---:|---:|---:|---:|"
    local how
    for tool in "${TOOLS[@]}"; do
        case $tool in
        dawnfetch-cli) how='`--input`' ;;
        wget) how='`-i`' ;;
        curl) how='`-K`' ;;
        aria2c) how='`-j1 -i`' ;;
        esac
        printf '| %s | %s | %.3f | %.3f | %.1f | %s | %s | %s |\n' "$tool" "$how" "${wall[$tool]}" \
            "$(awk -v w="${wall[$tool]}" -v n="$LIST_FILES" 'BEGIN { print w * 1000 / n }')" \
            "$(awk -v k="${peak[$tool]}" 'BEGIN { print k / 1024 }')" "${calls[$tool]}" \
            "$(ratio "${wall[$tool]}" "${wall[wget]}")" "$(ratio "${peak[$tool]}" "${peak[wget]}")"
    done
    local wall_ratio
    wall_ratio=$(ratio "${wall[dawnfetch-cli]}" "${wall[wget]}")
    echo
    echo "System calls counted by strace -f -c over one run of the whole list, threads included."
    echo "Goal: wall time per file at most 1.2 × wget's: $(verdict "$wall_ratio" 1.20) (${wall_ratio} ×)."
}

protocols=()
for protocol in $PROTOCOLS; do
    case $protocol in
    ftp) [ -n "$BENCH_FTP_URL" ] || continue ;;
    http6) [ -n "$BENCH_HTTP6_URL" ] || continue ;;
    list | resume | kill | record | checksum | refused) continue ;;
    esac
    protocols+=("$protocol")
    TOOLS_OF[$protocol]="${TOOLS[*]}"
done

if measures https; then
    probe_dawnfetch_https
    [ -z "${UNSUPPORTED_OF[https]:-}" ] || TOOLS_OF[https]="wget curl"
fi

for protocol in "${protocols[@]}"; do
    read -r -a tools <<<"${TOOLS_OF[$protocol]}"
    bench_log "$protocol: warm-up, then $RUNS runs per tool (${tools[*]})"
    for tool in "${tools[@]}"; do
        timed_run "$tool" "$protocol" 1
    done
    for round in $(seq "$RUNS"); do
        # The tools take turns, each round starting with the next one.
        for turn in $(seq 0 $((${#tools[@]} - 1))); do
            timed_run "${tools[$(((round + turn) % ${#tools[@]}))]}" "$protocol" 0
        done
    done
done

if measures list; then
    list_setup
    bench_log "list: $LIST_FILES files of $LIST_KIB KiB, warm-up, then $RUNS runs per tool (${TOOLS[*]})"
    for tool in "${TOOLS[@]}"; do
        list_run "$tool" 1
    done
    for round in $(seq "$RUNS"); do
        for turn in $(seq 0 $((${#TOOLS[@]} - 1))); do
            list_run "${TOOLS[$(((round + turn) % ${#TOOLS[@]}))]}" 0
        done
    done
    for tool in "${TOOLS[@]}"; do
        list_syscalls "$tool"
    done
fi

if measures resume; then
    CUT_SOURCE_BYTES=$(stat -c %s "$BENCH_CUT_SOURCE")
    CUT_BYTES=$((CUT_SOURCE_BYTES * CUT_PERCENT / 100))
    bench_log "resume: one cut download per tool (dawnfetch-cli waits 60 seconds before its retry)"
    for tool in "${START_TOOLS[@]}"; do
        resume_run "$tool"
    done
fi

if measures kill; then
    CUT_SOURCE_BYTES=$(stat -c %s "$BENCH_CUT_SOURCE")
    bench_log "kill: dawnfetch-cli killed at $CUT_PERCENT %, then run again"
    kill_run
fi

if measures record; then
    build_no_xattr_library
    variants=(dawnfetch-cli dawnfetch-cli+recordfile)
    bench_log "record: warm-up, then $RUNS runs with the attribute and with the record file"
    for variant in "${variants[@]}"; do
        timed_run "$variant" record 1
    done
    for round in $(seq "$RUNS"); do
        for turn in 0 1; do
            timed_run "${variants[$(((round + turn) % 2))]}" record 0
        done
    done
    for variant in "${variants[@]}"; do
        record_writes "$variant"
    done
fi

if measures checksum; then
    BENCH_SHA256=$(sha256sum "$BENCH_SOURCE" | cut -d' ' -f1)
    HASH_BYTES_PER_SECOND=$(openssl speed -mr -evp sha256 -bytes 16384 -seconds 3 2>/dev/null |
        awk -F: '/^\+F:/ { print $4 }')
    variants=(dawnfetch-cli dawnfetch-cli+sha256)
    bench_log "checksum: warm-up, then $RUNS runs without and with --checksum"
    for variant in "${variants[@]}"; do
        timed_run "$variant" checksum 1
    done
    for round in $(seq "$RUNS"); do
        for turn in 0 1; do
            timed_run "${variants[$(((round + turn) % 2))]}" checksum 0
        done
    done
fi

if measures refused; then
    REFUSED_PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    bench_log "refused: $STARTS runs per tool against port $REFUSED_PORT, where nothing listens"
    for tool in "${START_TOOLS[@]}"; do
        refused_run "$tool" # warm-up
        : >"$BENCH_DIR/results/refused.$tool"
    done
    for round in $(seq "$STARTS"); do
        for turn in $(seq 0 $((${#START_TOOLS[@]} - 1))); do
            refused_run "${START_TOOLS[$(((round + turn) % ${#START_TOOLS[@]}))]}"
        done
    done
fi

cpu_model=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1)
[ -n "$cpu_model" ] || cpu_model=$(sed -n 's/^model name\t*: //p' /proc/cpuinfo | head -n 1)
echo "## $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
echo "Machine: $(nproc) processors, ${cpu_model:-unknown CPU}, Linux $(uname -r)." \
    "$SIZE_MIB MiB file on a tmpfs, median of $RUNS runs after a warm-up."
echo "Tools: dawnfetch-cli ${DAWNFETCH_CLI_LABEL:-$(git rev-parse --short HEAD 2>/dev/null || echo '?')}," \
    "$(wget --version | head -n 1 | cut -d' ' -f1-3), $(curl --version | head -n 1 | cut -d' ' -f1-2)," \
    "$(aria2c --version | head -n 1);" \
    "servers: $BENCH_SERVERS."
if measures https; then
    wget_tls=$(wget --version | grep -o '+ssl/[a-z]*' | cut -d/ -f2)
    [ "$wget_tls" != gnutls ] ||
        wget_tls="GnuTLS $(dpkg-query -W -f='${Version}' libgnutls30 2>/dev/null | sed 's/-.*//')"
    echo "TLS: $(openssl version | cut -d' ' -f1-2) (nginx, curl, dawnfetch-cli), ${wget_tls:-?} (wget)."
fi
for protocol in "${protocols[@]}"; do
    case $protocol in
    http) report_protocol http "HTTP from nginx on 127.0.0.1" ;;
    http6) report_protocol http6 "HTTP from nginx on [::1]" ;;
    ftp) report_protocol ftp "FTP from vsftpd, passive mode for every tool (the server takes no PORT)" ;;
    https) report_protocol https "HTTPS from nginx, TLS 1.3 with TLS_AES_128_GCM_SHA256" ;;
    esac
done
if measures ftp && [ -z "$BENCH_FTP_URL" ]; then
    echo
    echo "FTP: not measured (vsftpd needs root)."
fi
if measures http6 && [ -z "$BENCH_HTTP6_URL" ]; then
    echo
    echo "HTTP over IPv6: not measured (the loopback has no ::1)."
fi
if measures list; then
    report_list
fi
if measures resume; then
    report_resume
fi
if measures kill; then
    report_kill
fi
if measures record; then
    report_record
fi
if measures checksum; then
    report_checksum
fi
if measures refused; then
    report_refused
fi
