#!/usr/bin/env bash
# The Windows command line under Wine beside the Linux one: whole
# `orvanetools-cli update` commands of a 64 KiB image against one
# orvane-modsim, the Linux program on its pseudo-terminal and the Windows
# program through a Wine COM port linked to it, run in turn (Linux, Windows,
# Linux, ...) so that each ratio compares neighbours.
#
#   bench/windows_update_bench.sh [LINUX_BUILD] [WINDOWS_BUILD] [RUNS]
#
# paced:    the simulator paced at 115200 baud (10 bits a byte); ratio = Linux
#           command time / Windows command time (goal 0.95: the wire is the
#           limit for both), and each program's efficiency (wire time of
#           every frame of its run, from the simulator's log, / its time).
# unpaced:  packets (request + confirmation) a second of whole command time,
#           start-up and connection included, for each; ratio Windows / Linux.
# Each run's requests are counted from the simulator's log: one resent
# after a lost answer shows there. Exits 1 when the median paced ratio misses 0.95. Prints one line per pair
# and the medians, after one update of each program that is not counted.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/bench_common.sh"

linux=$(cd "${1:-build}" && pwd)
windows=$(cd "${2:-build-windows}" && pwd)
runs=${3:-5}
sim=$linux/bin/orvane-modsim
tools=$linux/bench
linux_cli=$linux/bin/orvanetools-cli
windows_cli=$windows/bin/orvanetools-cli.exe
wine_run=$here/../tests/windows/wine-run.sh
size=65536
goal=0.95

work=$(mktemp -d)
export ORVANE_WINEPREFIX=$work/prefix
sim_pid=
trap 'stop_sim; "$here/../tests/windows/wine-prefix.sh" down "$ORVANE_WINEPREFIX"; rm -rf "$work"' EXIT
"$here/../tests/windows/wine-prefix.sh" up "$ORVANE_WINEPREFIX"
"$tools/bench_make_image" "$work/image.bin" "$size"
image_windows="Z:${work//\//\\}\\image.bin"

now() { date +%s.%N; }

# One update: its time in seconds on stdout; its frames are those of the
# simulator's log from line $first on.
timed_update() {
    local start end status=0
    start=$(now)
    "$@" >/dev/null 2>"$work/stderr" || status=$?
    end=$(now)
    if [ "$status" -ne 0 ]; then
        echo "exit status $status of $*; last lines of its stderr:" >&2
        tail -n 5 "$work/stderr" >&2
        return 1
    fi
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }'
}

run_pairs() {
    local mode=$1
    local -a ratios=() linux_values=() windows_values=()
    for run in $(seq "$runs"); do
        local -a values=() requests=()
        for side in linux windows; do
            local first=$(($(wc -l <"$work/log") + 1)) measured value
            if [ "$side" = linux ]; then
                measured=$(timed_update "$linux_cli" update --no-service-log --port "$device" "$work/image.bin")
            else
                measured=$(timed_update "$wine_run" "$windows_cli" update --no-service-log --port COM5 "$image_windows")
            fi
            if [ "$mode" = paced ]; then
                read -r ideal _ < <("$tools/bench_wire_time" "$work/log" 115200 "$first")
                value=$(awk -v i="$ideal" -v m="$measured" 'BEGIN { printf "%.4f", i / m }')
            else
                packets=$(tail -n +"$first" "$work/log" | grep -c '^in 04 03')
                value=$(awk -v p="$packets" -v m="$measured" 'BEGIN { printf "%.1f", p / m }')
            fi
            values+=("$measured" "$value")
            requests+=("$(tail -n +"$first" "$work/log" | grep -c '^in ')")
        done
        if [ "$mode" = paced ]; then
            ratio=$(awk -v l="${values[0]}" -v w="${values[2]}" 'BEGIN { printf "%.4f", l / w }')
            printf 'paced run %d: Linux %.3f s (efficiency %s, %d requests), Windows %.3f s (efficiency %s, %d requests), ratio %s\n' \
                "$run" "${values[0]}" "${values[1]}" "${requests[0]}" "${values[2]}" "${values[3]}" "${requests[1]}" "$ratio"
        else
            ratio=$(awk -v l="${values[1]}" -v w="${values[3]}" 'BEGIN { printf "%.4f", w / l }')
            printf 'unpaced run %d: Linux %s packets/s (%.3f s, %d requests), Windows %s packets/s (%.3f s, %d requests), ratio %s\n' \
                "$run" "${values[1]}" "${values[0]}" "${requests[0]}" "${values[3]}" "${values[2]}" "${requests[1]}" "$ratio"
        fi
        ratios+=("$ratio")
        linux_values+=("${values[1]}")
        windows_values+=("${values[3]}")
    done
    printf '%s median: Linux %s, Windows %s, ratio %s\n' "$mode" \
        "$(printf '%s\n' "${linux_values[@]}" | median)" "$(printf '%s\n' "${windows_values[@]}" | median)" \
        "$(printf '%s\n' "${ratios[@]}" | median)" | tee -a "$work/medians"
}

link_port() { ln -sfn "$device" "$ORVANE_WINEPREFIX/dosdevices/com5"; }

# Not counted: the first program of a prefix loads every DLL from disk and
# takes seconds longer than the rest.
warm_up() {
    timed_update "$linux_cli" update --no-service-log --port "$device" "$work/image.bin" >/dev/null
    timed_update "$wine_run" "$windows_cli" update --no-service-log --port COM5 "$image_windows" >/dev/null
}

start_sim
link_port
warm_up
stop_sim
start_sim --baud 115200
link_port
run_pairs paced
stop_sim
start_sim
link_port
run_pairs unpaced

paced=$(awk '/^paced median/ { print $NF }' "$work/medians")
awk -v m="$paced" -v g="$goal" 'BEGIN { exit !(m >= g) }' || { echo "paced ratio $paced misses $goal" >&2; exit 1; }
