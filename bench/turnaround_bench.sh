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
# Each client runs a small image (64 packets) and the large one; what a
# packet costs is the difference between the two divided by the packets in
# between, so start-up, connection and the command line's check that the
# module runs the new image (fixed costs, several seconds) drop out:
#   rate   packets per second of wall time
#   cpu    CPU (user + system) per packet
#   resent packet requests the module received beyond the image's packets
# The two clients take turns, RUNS runs each; medians are printed, then the
# ratio of the command line's rate to the minimal client's.
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"

build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
modes=${3:-both}
[ "$modes" = both ] && modes="unpaced paced"
cli=$build/bin/orvanetools-cli
sim=$build/bin/orvane-modsim
minimal=$build/bench/minimal_client

work=$(mktemp -d)
sim_pid=
trap 'stop_sim; rm -rf "$work"' EXIT

# Runs one client once on IMAGE; prints "wall cpu resent".
run_once() {
    local expected=$1 image=$2
    shift 2
    local first=$(($(wc -l <"$work/log") + 1)) status=0
    /usr/bin/time -f '%e %U %S' -o "$work/time" "$@" "$image" >/dev/null 2>"$work/stderr" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "exit status $status: $(tail -n 1 "$work/stderr")" >&2
        return 1
    fi
    local wall user sys requests
    read -r wall user sys <"$work/time"
    requests=$(tail -n +"$first" "$work/log" | grep -c '^in 04 03' || true)
    echo "$wall $(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }') $((requests - expected))"
}

# One small and one large run of a client; appends "rate cpu_us resent" to $work/<name>.
run_client() {
    local name=$1
    shift
    local small large
    small=$(run_once "$small_packets" "$work/small.bin" "$@") || { echo "  $name: not counted"; return; }
    large=$(run_once "$packets" "$work/image.bin" "$@") || { echo "  $name: not counted"; return; }
    awk -v s="$small" -v l="$large" -v n="$name" -v dp=$((packets - small_packets)) \
        'BEGIN { split(s, a, " "); split(l, b, " ");
                 rate = dp / (b[1] - a[1]); cpu = (b[2] - a[2]) * 1e6 / dp; resent = a[3] + b[3];
                 printf "%.1f %.2f %d\n", rate, cpu, resent;
                 printf "  %-8s small %.3f s, large %.3f s: %7.0f packets/s, %6.2f us CPU a packet, %d resent\n", n, a[1], b[1], rate, cpu, resent > "/dev/stderr" }' \
        >>"$work/$name"
}

small_packets=64
for mode in $modes; do
    case "$mode" in
        unpaced) size=1048576; sim_args=() ;;
        paced) size=262144; sim_args=(--baud 115200) ;;
        *) echo "unknown mode: $mode" >&2; exit 2 ;;
    esac
    packets=$(((size + 63) / 64))
    "$build/bench/bench_make_image" "$work/image.bin" "$size"
    "$build/bench/bench_make_image" "$work/small.bin" $((small_packets * 64))
    start_sim "${sim_args[@]}"
    rm -f "$work/cli" "$work/minimal"
    echo "$mode: $packets packets, $runs runs each (load: $(cut -d' ' -f1-3 /proc/loadavg))"
    for _ in $(seq "$runs"); do
        run_client minimal "$minimal" "$device"
        run_client cli "$cli" update --port "$device"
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
