#!/usr/bin/env bash
# Times whole `orvanetools-cli update` commands against orvane-modsim.
#
#   bench/update_bench.sh efficiency [BUILD_DIR] [RUNS]
#       256 KiB image, simulator paced at 115200 baud (10 bits a byte).
#       ideal = wire time of every request and answer frame of the run (from
#       the simulator's log); efficiency = ideal / measured command time.
#   bench/update_bench.sh roundtrips [BUILD_DIR] [RUNS]
#       1 MiB image, unpaced; packets (request + confirmation) per second of
#       whole command time, start-up and connection included.
#
# Exits 1 when the median misses its goal: efficiency 0.95, 5000 packets/s.
# Each run is one complete process of orvanetools-cli, from its start to its
# exit. Prints one line per run and the median.
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"

mode=${1:-efficiency}
build=$(cd "${2:-build}" && pwd)
runs=${3:-5}
cli=$build/bin/orvanetools-cli
sim=$build/bin/orvane-modsim
tools=$build/bench

work=$(mktemp -d)
sim_pid=
trap 'stop_sim; rm -rf "$work"' EXIT

case "$mode" in
    efficiency) size=262144; sim_args=(--baud 115200); goal=0.95 ;;
    roundtrips) size=1048576; sim_args=(); goal=5000 ;;
    *) echo "unknown mode: $mode (efficiency or roundtrips)" >&2; exit 2 ;;
esac

"$tools/bench_make_image" "$work/image.bin" "$size"

start_sim "${sim_args[@]}"

now() { date +%s.%N; }
results=()
for run in $(seq "$runs"); do
    first=$(($(wc -l <"$work/log") + 1))
    start=$(now)
    status=0
    "$cli" update --verbose --no-service-log --port "$device" "$work/image.bin" >/dev/null 2>"$work/stderr" || status=$?
    end=$(now)
    if [ "$status" -ne 0 ]; then
        echo "run $run: exit status $status, not counted; last lines of its stderr:"
        tail -n 5 "$work/stderr"
        continue
    fi
    measured=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
    if [ "$mode" = efficiency ]; then
        read -r ideal frames bytes < <("$tools/bench_wire_time" "$work/log" 115200 "$first")
        value=$(awk -v i="$ideal" -v m="$measured" 'BEGIN { printf "%.6f", i / m }')
        printf 'run %d: measured %.3f s, ideal %.3f s (%d frames, %d bytes on the line), efficiency %.4f\n' \
            "$run" "$measured" "$ideal" "$frames" "$bytes" "$value"
    else
        packets=$(tail -n +"$first" "$work/log" | grep -c '^in 04 03')
        value=$(awk -v p="$packets" -v m="$measured" 'BEGIN { printf "%.1f", p / m }')
        printf 'run %d: %d packets in %.3f s, %.0f packets/s\n' "$run" "$packets" "$measured" "$value"
    fi
    results+=("$value")
done
[ "${#results[@]}" -gt 0 ] || { echo "no run succeeded" >&2; exit 1; }
median=$(printf '%s\n' "${results[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
if [ "$mode" = efficiency ]; then
    printf 'median efficiency %.4f (goal %s)\n' "$median" "$goal"
else
    printf 'median %.0f packets/s (goal %s)\n' "$median" "$goal"
fi
awk -v m="$median" -v g="$goal" 'BEGIN { exit !(m >= g) }'
