#!/usr/bin/env bash
# Whole `orvanetools-cli update` commands against the minimal C client of the
# same exchange (bench/minimal_client.c: the update plus the version queries
# after the reboot until the module answers with the image's block), on the
# same orvane-modsim paced at 115200 baud, 64 KiB image.
#
#   bench/whole_update_bench.sh [BUILD_DIR] [RUNS]
#
# Each run is one whole process, from its start to its exit. The two clients
# take turns, RUNS runs each (default 5); prints every run, the medians and
# the ratio of the command line's time to the minimal client's. Exits 1 when
# the ratio is above 1.03.
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"

build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
cli=$build/bin/orvanetools-cli
sim=$build/bin/orvane-modsim
minimal=$build/bench/minimal_client
goal=1.03

work=$(mktemp -d)
sim_pid=
trap 'stop_sim; rm -rf "$work"' EXIT

"$build/bench/bench_make_image" "$work/image.bin" 65536
start_sim --baud 115200

now() { date +%s.%N; }
# Runs one client once; prints its wall time, or nothing when it failed.
timed() {
    local start end status=0
    start=$(now)
    "$@" >/dev/null 2>"$work/stderr" || status=$?
    end=$(now)
    if [ "$status" -ne 0 ]; then
        echo "exit status $status: $(tail -n 1 "$work/stderr")" >&2
        return
    fi
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

cli_times=()
minimal_times=()
for run in $(seq "$runs"); do
    c=$(timed "$cli" update --no-service-log --port "$device" "$work/image.bin")
    m=$(timed "$minimal" "$device" "$work/image.bin")
    printf 'run %d: command line %s s, minimal client %s s\n' "$run" "${c:-failed}" "${m:-failed}"
    [ -n "$c" ] && cli_times+=("$c")
    [ -n "$m" ] && minimal_times+=("$m")
done
[ "${#cli_times[@]}" -gt 0 ] && [ "${#minimal_times[@]}" -gt 0 ] || { echo "no run succeeded" >&2; exit 1; }
c=$(printf '%s\n' "${cli_times[@]}" | median)
m=$(printf '%s\n' "${minimal_times[@]}" | median)
ratio=$(awk -v c="$c" -v m="$m" 'BEGIN { printf "%.4f", c / m }')
printf 'median command line %s s, minimal client %s s, ratio %s (goal at most %s)\n' "$c" "$m" "$ratio" "$goal"
awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r <= g) }'
