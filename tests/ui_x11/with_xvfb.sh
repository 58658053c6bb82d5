#!/bin/sh
# Test launcher: runs a test program against a real X server of its own, a private Xvfb with
# the smallest screen the window is made for (1024 x 600) and the openbox window manager, so
# the window gets a real frame, real focus and real input (xdotool). Listing the tests needs
# no display. Exits 77 (skipped) when the programs are missing; scripts/test installs them
# (DISPLAY_PACKAGES in scripts/common.sh).
# Usage: with_xvfb.sh PROGRAM [ARGS...]
set -u
for arg in "$@"; do
    if [ "$arg" = "--gtest_list_tests" ]; then
        exec "$@"
    fi
done
for tool in Xvfb openbox xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "with_xvfb.sh: $tool is not installed (scripts/common.sh: DISPLAY_PACKAGES)" >&2
        exit 77
    fi
done

state=$(mktemp -d "${TMPDIR:-/tmp}/xvfb.XXXXXX") || exit 1
xvfb=""
wm=""
stop() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    [ -n "$wm" ] && wait "$wm" 2>/dev/null
    [ -n "$xvfb" ] && wait "$xvfb" 2>/dev/null
    rm -rf "$state"
}
trap stop EXIT INT TERM

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$state/display" 2>"$state/xvfb.log" &
xvfb=$!
tries=0
while [ ! -s "$state/display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "with_xvfb.sh: Xvfb did not start" >&2
        cat "$state/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
DISPLAY=":$(cat "$state/display")"
export DISPLAY
openbox >"$state/openbox.log" 2>&1 &
wm=$!
tries=0
until xdotool get_num_desktops >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$wm" 2>/dev/null; then
        echo "with_xvfb.sh: openbox did not start" >&2
        cat "$state/openbox.log" >&2
        exit 1
    fi
    sleep 0.1
done

export QT_QPA_PLATFORM=xcb
"$@"
rc=$?
exit "$rc"
