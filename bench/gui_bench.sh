#!/usr/bin/env bash
# The window program beside a bare Qt Quick host (bench/bare_host.cpp: one
# picture and the same product slide show) under Xvfb with software
# rendering. The two take turns, RUNS runs each; for each:
#   start   seconds from the process start until its window is mapped
#   rss     resident memory (MB) 3 s after start, on the welcome page
#   cpu     share of one core used over the next 10 s, while the slide show runs
# Prints every run, the medians and the ratios window / bare host.
# With STARTS=N, then N pairs of start-only runs in ABBA order (window, bare
# host, bare host, window, ...): each program is closed 0.3 s after it maps
# and the display idles 0.3 s before the next. A program started after an
# idle moment maps later than one started right after another closed, so
# each program must take each place equally often.
# Then ten rounds through every page of the window (unless ROUNDS=0), each a
# connection to orvane-modsim posing as an adapter (update, parameter and
# status pages) and one posing as an analog module (update and calibration
# pages), every page opened by a click on its button and left by its return
# icon, each connection ended with the disconnect button; resident memory on
# the welcome page after each round. Goal: the tenth within 5 MB of the first.
#
#   bench/gui_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
rounds=${ROUNDS:-10}
starts=${STARTS:-0}
allowed_growth_mb=5
settle_s=3
cpu_window_s=10
app=$build/bin/orvanetools
bare=$build/bench/bare_host

work=$(mktemp -d)
xvfb_pid=
round_pid=
sim_pid=
cleanup() {
    [ -n "$round_pid" ] && kill "$round_pid" 2>/dev/null || true
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it accepts
# clients (a display guessed at random could belong to a server still
# shutting down). -noreset: by default the server resets whenever its last
# client leaves, which the xdotool polls below do every few milliseconds
# until a program maps; a program connecting during such a reset is refused
# and aborts (5 of 420 window starts without it, none of 420 with it).
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/displayfd" 2>"$work/xvfb.err" &
xvfb_pid=$!
read -r -t 10 display_number <"$work/displayfd" || display_number=
if [ -z "$display_number" ] || ! DISPLAY=:$display_number xdotool getdisplaygeometry >/dev/null 2>&1; then
    echo "gui_bench: Xvfb did not start:" >&2
    tail -n 20 "$work/xvfb.err" >&2
    exit 1
fi
export DISPLAY=:$display_number QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software QT_LOGGING_RULES="*.debug=false"
export XDG_RUNTIME_DIR=$work

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rss_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

# Waits until the program NAME (process PID, its errors in $work/NAME.err)
# shows a window; polls often, as the moment it maps is what start measures.
wait_mapped() {
    local name=$1 pid=$2
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "$name ended before it showed a window:" >&2
            tail -n 20 "$work/$name.err" >&2
            return 1
        fi
        sleep 0.005
    done
}

# Runs one program once; appends "start rss cpu" to $work/<name>.
measure() {
    local name=$1
    shift
    local t0 pid
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>"$work/$name.err" &
    pid=$!
    wait_mapped "$name" "$pid" || return 1
    local t1
    t1=$(date +%s.%N)
    sleep "$settle_s"
    local rss c0 c1
    rss=$(rss_mb "$pid")
    c0=$(cpu_ticks "$pid")
    sleep "$cpu_window_s"
    c1=$(cpu_ticks "$pid")
    kill "$pid" && wait "$pid" 2>/dev/null || true
    awk -v a="$t0" -v b="$t1" -v r="$rss" -v c=$((c1 - c0)) -v t="$ticks" -v w="$cpu_window_s" -v n="$name" \
        'BEGIN { printf "%.3f %.1f %.1f\n", b - a, r, 100 * c / t / w;
                 printf "  %-6s start %.3f s, rss %.1f MB, cpu %.1f %%\n", n, b - a, r, 100 * c / t / w > "/dev/stderr" }' \
        >>"$work/$name"
}


echo "gui_bench: $runs runs each (load: $(cut -d' ' -f1-3 /proc/loadavg))"
for _ in $(seq "$runs"); do
    measure window "$app"
    measure bare "$bare" "$build/bin/resource"
done
for column in 1 2 3; do
    label=$(echo "start_s rss_mb cpu_percent" | cut -d' ' -f"$column")
    w=$(cut -d' ' -f"$column" "$work/window" | median)
    b=$(cut -d' ' -f"$column" "$work/bare" | median)
    awk -v l="$label" -v w="$w" -v b="$b" 'BEGIN { printf "%-12s window %8s  bare host %8s  ratio %.2f\n", l, w, b, w / b }'
done

# ---------------------------------------------------------------- starts
# Runs one program once; appends the seconds from its start until its
# window is mapped to $work/<name>_start.
start_only() {
    local name=$1
    shift
    local t0 t1 pid
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>"$work/$name.err" &
    pid=$!
    wait_mapped "$name" "$pid" || return 1
    t1=$(date +%s.%N)
    sleep 0.3
    kill "$pid" && wait "$pid" 2>/dev/null || true
    sleep 0.3
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }' >>"$work/${name}_start"
}

if [ "$starts" -gt 0 ]; then
    echo "gui_bench: $starts start-only pairs in ABBA order (load: $(cut -d' ' -f1-3 /proc/loadavg))"
    for pair in $(seq "$starts"); do
        if [ $((pair % 2)) = 1 ]; then
            start_only window "$app"
            start_only bare "$bare" "$build/bin/resource"
        else
            start_only bare "$bare" "$build/bin/resource"
            start_only window "$app"
        fi
    done
    w=$(median <"$work/window_start")
    b=$(median <"$work/bare_start")
    awk -v w="$w" -v b="$b" 'BEGIN { printf "start_only_s window %8s  bare host %8s  ratio %.2f\n", w, b, w / b }'
fi

# ---------------------------------------------------------------- rounds
[ "$rounds" -gt 0 ] || exit 0
modsim=$build/bin/orvane-modsim
export XDG_STATE_HOME=$work/state  # the service log stays in the bench's directory

fail() { echo "gui_bench: FAIL $*" >&2; [ -f "$work/rounds.out" ] && tail -n 20 "$work/rounds.out" >&2; exit 1; }
poll_seconds=0.1
source "$repo/tests/common/window_probe.sh"
# The model line (red text at 217,32, 510 by 25) shows once the module is identified.
model_line_shown() {
    shoot
    [ "$(convert "$work/screen.png" -crop "510x25+$((x + 217))+$((y + 32))" +repage \
        -fx 'r > 0.8 && g < 0.3 && b < 0.3' -format '%[fx:round(mean * w * h)]' info:)" -gt 50 ]
}

welcome_shown() { shows_pixel 735 250 "srgb(0,113,188)"; }   # the connect button's blue
menu_shown() { shows_pixel 341 555 "srgb(30,30,30)"; }       # the disconnect button's frame
menu_hidden() { lacks_pixel 341 555 "srgb(30,30,30)"; }

# Connects as MODEL, opens and leaves each page of the offered buttons (their
# positions in the centred row: BUTTONS shown, pages given by their places),
# then disconnects.
visit_module() {
    local model=$1 buttons=$2
    shift 2
    echo "set model $model" >&"${SIM[1]}"
    click 600 270
    wait_for 60 "no main menu for $model" menu_shown
    wait_for 30 "no model line for $model" model_line_shown
    local row_left=$((400 - (buttons * 120 + (buttons - 1) * 100) / 2)) place
    for place in "$@"; do
        click $((row_left + place * 220 + 60)) 300
        wait_for 30 "button $place of $model opened no page" menu_hidden
        click 45 300   # the page's return icon
        wait_for 30 "page $place of $model did not return" menu_shown
    done
    click 400 555
    wait_for 60 "no welcome page after disconnecting $model" welcome_shown
}

coproc SIM { exec "$modsim" --log "$work/modsim.log"; }
sim_pid=$SIM_PID
read -r -t 10 device <&"${SIM[0]}" || fail "orvane-modsim did not report its device"
"$app" --port "$device" >"$work/rounds.out" 2>&1 &
round_pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$round_pid" | head -n 1) || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$window" | tr '[:upper:]' '[:lower:]')"
wait_for 30 "no welcome page" welcome_shown

echo "gui_bench: $rounds rounds through every page (load: $(cut -d' ' -f1-3 /proc/loadavg))"
sleep "$settle_s"
echo "  before the first round: rss $(rss_mb "$round_pid") MB" >&2
first=
for round in $(seq "$rounds"); do
    visit_module PX30-RTU-MT 3 0 1 2      # adapter: update, parameters, status
    visit_module PX30-8AI-I-16 2 0 1      # analog module: update, calibration
    sleep 1
    rss=$(rss_mb "$round_pid")
    [ -n "$first" ] || first=$rss
    echo "  round $round: rss $rss MB on the welcome page" >&2
done
awk -v f="$first" -v l="$rss" -v r="$rounds" -v a="$allowed_growth_mb" 'BEGIN {
    printf "returns      first %s MB  round %d %s MB  growth %.1f MB (allowed %d)\n", f, r, l, l - f, a
    exit (l - f > a) }' || fail "resident memory grew by more than $allowed_growth_mb MB"
