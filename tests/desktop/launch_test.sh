#!/usr/bin/env bash
# scripts/launch.sh with no session bus: the program runs on a session bus of its own, and the
# bus is gone once the program has ended.
#
#   launch_test.sh LAUNCH_SCRIPT
set -euo pipefail
launch=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A program that notes its session bus and talks to it, as the window's notifications do.
cat >"$dir/program" <<'PROGRAM'
#!/bin/sh
echo "${DBUS_SESSION_BUS_ADDRESS:-}" >"$1"
exec dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetId
PROGRAM
chmod +x "$dir/program"

mkdir -m 700 "$dir/run"
# A display is given (none answers there), so that no Xvfb is started.
env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$dir/run" DISPLAY=:nowhere \
    "$launch" "$dir/program" "$dir/address" >"$dir/output" 2>&1 ||
    fail "the program did not reach a session bus: $(cat "$dir/output")"
grep -qx "No session bus found: starting Dawnfetch with one of its own." "$dir/output" ||
    fail "the launch did not say so: $(cat "$dir/output")"
address=$(cat "$dir/address")
[ -n "$address" ] || fail "the program had no session bus address"
if dbus-send --bus="$address" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetId >/dev/null 2>&1; then
    fail "the session bus $address outlived the program"
fi
echo "passed: the program ran on $address, which ended with it"
