#!/usr/bin/env bash
# An update from the window beside the same update from the command line, on
# a simulated adapter paced at 115200 baud (10 bits a byte), one run each, a
# fresh simulator with the same settings for each program:
#   window        the real program under Xvfb, driven by xdotool: connect,
#                 open the update page, choose the image in the file dialog
#                 (typed into its path field), then timed from the click on
#                 the update button until the program reports the outcome
#                 "success" (its debug line "update outcome: 0"), by the
#                 program's own clock (its debug lines carry the time), so
#                 that starting xdotool and polling the output on a loaded
#                 machine add nothing; the wall time seen from outside is
#                 printed beside it
#   command line  the whole `orvanetools-cli update` command, start to exit
# Prints both times and the ratio window / command line; exits 1 when the
# ratio passes the goal (1.05).
#
#   bench/window_update_bench.sh [BUILD_DIR] [IMAGE_BYTES]     (default 65536)
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
size=${2:-65536}
goal=1.05
app=$build/bin/orvanetools
cli=$build/bin/orvanetools-cli
sim=$build/bin/orvane-modsim

work=$(mktemp -d)
xvfb_pid=
app_pid=
sim_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    stop_sim
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# stop_sim closes the simulator's fifo with stderr sent away; keep ours.
exec 4>&2
stop_this_sim() { stop_sim; exec 2>&4; }
fail() { echo "window_update_bench: FAIL $*" >&2; [ -f "$work/app.out" ] && tail -n 20 "$work/app.out" >&2; exit 1; }

mkfifo "$work/displayfd"
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/displayfd" 2>"$work/xvfb.err" &
xvfb_pid=$!
read -r -t 10 display_number <"$work/displayfd" || display_number=
[ -n "$display_number" ] || fail "Xvfb did not start"
export DISPLAY=:$display_number
export QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software
export QT_MESSAGE_PATTERN='%{time process} %{message}'
export XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$work/runtime"

"$build/bench/bench_make_image" "$work/user.bin" "$size"
now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
echo "window_update_bench: $size-byte image, paced 115200 (load: $(cut -d' ' -f1-3 /proc/loadavg))"

# ---------------------------------------------------------------- command line
start_sim --baud 115200
start=$(now)
"$cli" update --no-service-log --port "$device" "$work/user.bin" >"$work/cli.out" 2>&1 || fail "command line: $(tail -n 3 "$work/cli.out")"
cli_s=$(seconds "$start" "$(now)")
stop_this_sim
echo "  command line: $cli_s s"

# ---------------------------------------------------------------- window
poll_seconds=0.02
source "$repo/tests/common/window_probe.sh"
welcome_shown() { shows_pixel 735 250 "srgb(0,113,188)"; }   # the connect button's blue
menu_shown() { shows_pixel 341 555 "srgb(30,30,30)"; }       # the disconnect button's frame
menu_hidden() { lacks_pixel 341 555 "srgb(30,30,30)"; }

start_sim --baud 115200
"$app" --port "$device" >"$work/app.out" 2>&1 &
app_pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$app_pid" | head -n 1) || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$window" | tr '[:upper:]' '[:lower:]')"
wait_for 30 "no welcome page" welcome_shown
click 600 270                     # connect
wait_for 60 "no main menu" menu_shown
wait_for_line 30 "$work/app.out" " time:"   # the sequence has ended: the line is quiet
click 180 300                     # the update button, first of the adapter's three
wait_for 30 "no update page" menu_hidden
click 615 390                     # the open button: the file dialog
dialog=$(timeout 30 xdotool search --sync --onlyvisible --name "选择升级文件" | head -n 1) || fail "no file dialog"
eval "$(xdotool getwindowgeometry --shell "$dialog" | tr '[:upper:]' '[:lower:]' | sed 's/^/dialog_/')"
# The path field runs along the dialog's top: take the file's path and accept.
xdotool mousemove --sync $((dialog_x + dialog_width / 2)) $((dialog_y + 15)) click 1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 0 "$work/user.bin"
xdotool key Return
dialog_gone() { ! xdotool search --onlyvisible --name "选择升级文件" >/dev/null 2>&1; }
wait_for 30 "the file dialog stayed open" dialog_gone
# The pointer is put on the update button first: the time runs from the press.
xdotool mousemove --sync $((x + 615)) $((y + 300))
start=$(now)
xdotool click 1                   # the update button
wait_for_line 120 "$work/app.out" "update outcome: [0-9]+"
wall_s=$(seconds "$start" "$(now)")
grep -Eq "update outcome: 0 " "$work/app.out" || fail "the window's update did not succeed: $(grep 'update outcome' "$work/app.out")"
# The press reaches the module logic, which names the chosen file first.
pressed=$(grep -F "\"$work/user.bin\"" "$work/app.out" | head -n 1 | awk '{ print $1 }')
ended=$(grep -E "update outcome: 0 " "$work/app.out" | head -n 1 | awk '{ print $1 }')
window_s=$(seconds "$pressed" "$ended")
echo "  window: $window_s s from the press to \"success\" (program's clock; $wall_s s seen from outside)"

ratio=$(awk -v w="$window_s" -v c="$cli_s" 'BEGIN { printf "%.3f", w / c }')
echo "window_update_bench: window / command line = $ratio (goal <= $goal)"
awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r <= g) }'
