#!/usr/bin/env bash
# Runs a test program where assistive technology can reach it: a private D-Bus session in which
# the accessibility bus and its registry are started, so that the toolkit's bridge to them comes
# up (with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, as no screen reader runs).
set -euo pipefail
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
exec dbus-run-session -- bash -c '
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null
    exec "$@"' at-spi-session "$@"
