#!/usr/bin/env bash
# Starts a program as scripts/start.sh starts Dawnfetch:
#
#   scripts/launch.sh PROGRAM [ARGUMENT...]
#
# With no session bus, under a session bus of its own (dbus-run-session), which ends with the
# program: left to itself, libdbus would start a dbus-launch and a dbus-daemon of its own that
# stay behind. With no display, under Xvfb.
set -euo pipefail

launch=()
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
    echo "No session bus found: starting Dawnfetch with one of its own."
    launch+=(dbus-run-session --)
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting Dawnfetch under Xvfb."
    launch+=(xvfb-run -a)
fi
exec "${launch[@]}" "$@"
