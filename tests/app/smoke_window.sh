#!/usr/bin/env bash
# Starts the real window program on a private X display, takes a screenshot,
# closes the program with its painted close button and checks that it ended
# normally, released its lock and starts again afterwards.
#   smoke_window.sh PROGRAM SCREENSHOT.png
# Without a display of its own it re-runs itself under xvfb-run -a.
set -euo pipefail

program=$1
screenshot=$2

if [ -z "${SMOKE_ON_XVFB:-}" ]; then
    export SMOKE_ON_XVFB=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

work=$(mktemp -d)
pid=
stop_program() { if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi; }
trap 'stop_program; rm -rf "$work"' EXIT
# A copy under a name of its own keeps the lock apart from other tests.
name="orvanetools-smoke-$$"
mkdir -p "$work/program" "$work/runtime"
chmod 700 "$work/runtime"
cp "$program" "$work/program/$name"
cp -r "$(dirname "$program")/resource" "$work/program/resource"
export XDG_RUNTIME_DIR="$work/runtime"
export XDG_STATE_HOME="$work/state"  # the service log stays in the test's directory
export QT_QPA_PLATFORM=xcb
export QT_QUICK_BACKEND=software
lock="$XDG_RUNTIME_DIR/$name.lock"

fail() { echo "FAIL: $*" >&2; exit 1; }

start_program() {
    "$work/program/$name" >"$work/out.txt" 2>&1 &
    pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1) || fail "no window appeared"
    [ -n "$window" ] || fail "no window appeared"
}

window_geometry() { # sets x y width height
    eval "$(xdotool getwindowgeometry --shell "$window" | tr '[:upper:]' '[:lower:]')"
}

pixel() { convert "$screenshot" -format "%[pixel:p{$(($1 + x)),$(($2 + y))}]" info:; }

# The window is mapped before its first frame, which may take many seconds
# under the sanitizers on a busy machine: the logo's orange shows it is drawn.
wait_for_first_frame() {
    window_geometry
    for _ in $(seq 150); do
        import -window root "$screenshot"
        [ "$(pixel 44 24)" = "srgb(237,91,43)" ] && return 0
        sleep 0.2
    done
    fail "the window was never drawn: $(pixel 44 24) at the logo"
}

click_close_button() {
    window_geometry
    # The painted close button sits 25..7 pixels from the right edge, 5..23 down.
    # --sync makes the pointer arrive before the press.
    xdotool mousemove --sync $((x + width - 16)) $((y + 14))
    xdotool click 1
}

expect_clean_exit() {
    local status=0
    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    kill -0 "$pid" 2>/dev/null && fail "the program did not end after the close button"
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || { cat "$work/out.txt" >&2; fail "exit code $status"; }
    [ ! -e "$lock" ] || fail "lock file $lock left behind"
    grep -q "myapplock quit" "$work/out.txt" || fail "no \"myapplock quit\" line"
}

start_program
wait_for_first_frame
[ "$width" -eq 800 ] && [ "$height" -eq 600 ] || fail "window is ${width}x$height, not 800x600"
[ "$(pixel 400 300)" = "srgb(238,238,238)" ] || fail "window body is $(pixel 400 300), not #eeeeee"
[ "$(pixel 777 14)" = "srgb(237,91,43)" ] || fail "no close button: $(pixel 777 14)"
[ "$(pixel 44 24)" = "srgb(237,91,43)" ] || fail "no logo: $(pixel 44 24)"
[ "$(cat "$work/program/appname")" = "$name" ] || fail "marker file does not hold the program name"
# Motif hints "flags, functions, decorations, ...": decorations asked for and none wanted.
hints=$(xprop -id "$window" _MOTIF_WM_HINTS | sed 's/.*= //')
IFS=', ' read -r hint_flags _ hint_decorations _ <<<"$hints"
[ $((hint_flags & 2)) -ne 0 ] && [ $((hint_decorations)) -eq 0 ] || fail "the window asks for a system frame ($hints)"
# The window names itself and carries the program icon for window managers and task bars.
[ "$(xdotool getwindowname "$window")" = "OrvaneTools" ] || fail "window title is \"$(xdotool getwindowname "$window")\""
icons=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
for size in 48 128; do
    [[ "$icons" == *"Icon ($size x $size)"* ]] || fail "no $size pixel window icon among: $icons"
done
click_close_button
expect_clean_exit

# The released lock lets the next start through.
start_program
wait_for_first_frame
click_close_button
expect_clean_exit
echo "smoke test passed; screenshot in $screenshot"
