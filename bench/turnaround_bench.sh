#!/usr/bin/env bash
# The command line's turnaround against a minimal C client of the same
# update exchange (bench/minimal_client.c), both on the same orvane-modsim.
#
#   bench/turnaround_bench.sh [BUILD_DIR] [RUNS] [unpaced|paced|both]
#
# unpaced: 1 MiB image (16384 packets), the simulator answers at once, so the
#          clients' own turnaround is the limit (as with USB modules that
#          ignore the baud rate).
# paced:   256 KiB image, the simulator puts every byte on the line at
#          115200 baud.
# For each client and mode: packets per second of whole-process time (start
# to exit), CPU (user + system) per packet, and packet requests the module
# received beyond the image's packets (resent after a lost answer). The two
# clients take turns, RUNS runs each; medians are printed, then the ratio of
# the command line's packet rate to the minimal client's.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
modes=${3:-both}
[ "$modes" = both ] && modes="unpaced paced"
cli=$build/bin/orvanetools-cli
sim=$build/bin/orvane-modsim
minimal=$build/bench/minimal_client

work=$(mktemp -d)
sim_pid=
stop_sim() {
    exec 3>&- 2>/dev/null || true
    [ -n "$sim_pid" ] && wait "$sim_pid" 2>/dev/null || true
    sim_pid=
}
trap 'stop_sim; rm -rf "$work"' EXIT

start_sim() {
    rm -f "$work/control" "$work/device" "$work/log"
    mkfifo "$work/control"
    "$sim" "$@" --log "$work/log" <"$work/control" >"$work/device" &
    sim_pid=$!
    exec 3>"$work/control"
    for _ in $(seq 100); do
        [ -s "$work/device" ] && break
        sleep 0.05
    done
    device=$(head -n 1 "$work/device")
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Runs one client once; appends "rate cpu_us_per_packet extra_requests" to $work/<name>.
run_client() {
    local name=$1 expected=$2
    shift 2
    local first=$(($(wc -l <"$work/log") + 1)) status=0
    /usr/bin/time -f '%e %U %S' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "  $name: exit status $status, not counted: $(tail -n 1 "$work/stderr")"
        return
    fi
    read -r wall user sys <"$work/time"
    local requests
    requests=$(tail -n +"$first" "$work/log" | grep -c '^in 04 03' || true)
    awk -v p="$expected" -v r="$requests" -v w="$wall" -v u="$user" -v s="$sys" -v n="$name" \
        'BEGIN { printf "%.1f %.2f %d\n", p / w, (u + s) * 1e6 / p, r - p;
                 printf "  %-8s %6.3f s, %7.0f packets/s, %5.2f us CPU a packet, %d resent\n", n, w, p / w, (u + s) * 1e6 / p, r - p > "/dev/stderr" }' \
        >>"$work/$name"
}

for mode in $modes; do
    case "$mode" in
        unpaced) size=1048576; sim_args=() ;;
        paced) size=262144; sim_args=(--baud 115200) ;;
        *) echo "unknown mode: $mode" >&2; exit 2 ;;
    esac
    packets=$(((size + 63) / 64))
    "$build/bench/bench_make_image" "$work/image.bin" "$size"
    start_sim "${sim_args[@]}"
    rm -f "$work/cli" "$work/minimal"
    echo "$mode: $packets packets, $runs runs each (load: $(cut -d' ' -f1-3 /proc/loadavg))"
    for _ in $(seq "$runs"); do
        run_client minimal "$packets" "$minimal" "$device" "$work/image.bin"
        run_client cli "$packets" "$cli" update --port "$device" "$work/image.bin"
    done
    stop_sim
    for name in minimal cli; do
        [ -s "$work/$name" ] || { echo "$mode: no run of $name succeeded" >&2; exit 1; }
        printf '%s %s: median %.0f packets/s, %.2f us CPU a packet, at most %d resent\n' "$mode" "$name" \
            "$(cut -d' ' -f1 "$work/$name" | median)" "$(cut -d' ' -f2 "$work/$name" | median)" \
            "$(cut -d' ' -f3 "$work/$name" | sort -g | tail -1)"
    done
    awk -v c="$(cut -d' ' -f1 "$work/cli" | median)" -v m="$(cut -d' ' -f1 "$work/minimal" | median)" -v mode="$mode" \
        'BEGIN { printf "%s: command line / minimal client = %.3f\n", mode, c / m }'
done
