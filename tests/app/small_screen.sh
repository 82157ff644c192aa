#!/usr/bin/env bash
# A screen smaller than the window at the current scale: with QT_SCALE_FACTOR=2
# a 1920x1080 screen offers 960x540 logical pixels, less than the window's
# 800x600. The window scales its content down to fit and stays whole on the
# screen: its bottom row (port picker, version) must be there to be used.
#   small_screen.sh PROGRAM SCREENSHOT.png
set -euo pipefail
program=$1
screenshot=$2

if [ -z "${SMALL_SCREEN_ON_XVFB:-}" ]; then
    export SMALL_SCREEN_ON_XVFB=1
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

work=$(mktemp -d)
pid=
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/out.txt" ] && tail -n 20 "$work/out.txt" >&2; exit 1; }
name="orvanetools-small-screen-$$"
mkdir -p "$work/program" "$work/runtime"
chmod 700 "$work/runtime"
cp "$program" "$work/program/$name"
cp -r "$(dirname "$program")/resource" "$work/program/resource"
export XDG_RUNTIME_DIR="$work/runtime" XDG_STATE_HOME="$work/state"
export QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software QT_SCALE_FACTOR=2

"$work/program/$name" >"$work/out.txt" 2>&1 &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1) || fail "no window appeared"
[ -n "$window" ] || fail "no window appeared"
source "$(dirname "$0")/../common/window_probe.sh"

geometry_fits() {
    eval "$(xdotool getwindowgeometry --shell "$window" | tr '[:upper:]' '[:lower:]')"
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + width)) -le 1920 ] && [ $((y + height)) -le 1080 ] && [ "$height" -ge 1000 ]
}
wait_for 60 "the window is not whole on the 1920x1080 screen" geometry_fits
# 800x600 at 0.9 and a device scale of 2: 1440x1080.
[ "$width" -eq 1440 ] && [ "$height" -eq 1080 ] || fail "window of ${width}x$height, not 1440x1080"

# Drawn at the new size: the connect button's blue at its scaled place, and
# the port picker's frame near the bottom edge.
wait_for_pixel 60 1233 488 "srgb(0,113,188)"
cp "$work/screen.png" "$screenshot"
frame=$(convert "$work/screen.png" -crop "200x8+$((x + 1210))+$((y + 1038))" +repage -format '%[fx:minima.intensity<0.3?1:0]' info:)
[ "$frame" = 1 ] || fail "the port picker's frame is not on the screen"
grep -q "window scaled by 0.9" "$work/out.txt" || fail "no scale line in the program's output"
echo "window ${width}x$height at $x,$y"
