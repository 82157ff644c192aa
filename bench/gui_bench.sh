#!/usr/bin/env bash
# The window program beside a bare Qt Quick host (bench/bare_host.cpp: one
# picture and the same product slide show) under Xvfb with software
# rendering. The two take turns, RUNS runs each; for each:
#   start   seconds from the process start until its window is mapped
#   rss     resident memory (MB) 3 s after start, on the welcome page
#   cpu     share of one core used over the next 10 s, while the slide show runs
# Prints every run, the medians and the ratios window / bare host.
#
#   bench/gui_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
settle_s=3
cpu_window_s=10
app=$build/bin/orvanetools
bare=$build/bench/bare_host

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software QT_LOGGING_RULES="*.debug=false"
export XDG_RUNTIME_DIR=$work
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rss_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

# Runs one program once; appends "start rss cpu" to $work/<name>.
measure() {
    local name=$1
    shift
    local t0 pid
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1 &
    pid=$!
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
        kill -0 "$pid" 2>/dev/null || { echo "$name ended before it showed a window" >&2; return 1; }
        sleep 0.005
    done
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

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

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
