#!/usr/bin/env bash
# Times one `orvanetools-cli update` over 1, 8 and 16 simulated modules at
# once, each paced at 115200 baud (10 bits a byte) and each written with a
# 64 KiB image.
#
#   bench/parallel_update_bench.sh [BUILD_DIR] [RUNS]
#
# Per module count: the command's wall time and its CPU time (user + sys,
# from /usr/bin/time) as the median of RUNS runs. Goals: 16 modules take at
# most 1.10 times as long as 1, and the command's CPU time stays under 5 % of
# one core per module (CPU seconds / wall seconds / modules < 0.05).
# Exits 1 when a goal is missed.
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"

build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
cli=$build/bin/orvanetools-cli
sim=$build/bin/orvane-modsim
tools=$build/bench
counts=(1 8 16)
sims=16

work=$(mktemp -d)
sim_pids=()
cleanup() {
    for fd in $(seq 10 $((10 + sims))); do eval "exec ${fd}>&-" 2>/dev/null || true; done
    for pid in "${sim_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

"$tools/bench_make_image" "$work/image.bin" 65536

# The simulators, each running until its stdin (a fifo held open by a
# descriptor of this shell) closes.
devices=()
for i in $(seq 0 $((sims - 1))); do
    mkfifo "$work/control$i"
    "$sim" --baud 115200 <"$work/control$i" >"$work/device$i" &
    sim_pids+=($!)
    eval "exec $((10 + i))>\"$work/control$i\""
done
for i in $(seq 0 $((sims - 1))); do
    for _ in $(seq 100); do
        [ -s "$work/device$i" ] && break
        sleep 0.05
    done
    devices+=("$(head -n 1 "$work/device$i")")
done


declare -A wall cpu
for count in "${counts[@]}"; do
    ports=()
    for i in $(seq 0 $((count - 1))); do ports+=(--port "${devices[$i]}"); done
    walls=()
    cpus=()
    for run in $(seq "$runs"); do
        status=0
        # --force: the simulators already run the image after the first run.
        /usr/bin/time -f '%e %U %S' -o "$work/time" \
            "$cli" update --force --no-service-log "${ports[@]}" "$work/image.bin" >"$work/out" 2>&1 || status=$?
        if [ "$status" -ne 0 ]; then
            echo "$count modules, run $run: exit status $status, not counted"
            tail -n "$((count + 1))" "$work/out"
            continue
        fi
        read -r w u s <"$work/time"
        c=$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }')
        printf '%d modules, run %d: wall %.2f s, cpu %.2f s\n' "$count" "$run" "$w" "$c"
        walls+=("$w")
        cpus+=("$c")
    done
    [ "${#walls[@]}" -gt 0 ] || { echo "no run with $count modules succeeded" >&2; exit 1; }
    wall[$count]=$(printf '%s\n' "${walls[@]}" | median)
    cpu[$count]=$(printf '%s\n' "${cpus[@]}" | median)
done

verdict=0
for count in "${counts[@]}"; do
    ratio=$(awk -v w="${wall[$count]}" -v b="${wall[1]}" 'BEGIN { printf "%.3f", w / b }')
    share=$(awk -v c="${cpu[$count]}" -v w="${wall[$count]}" -v n="$count" 'BEGIN { printf "%.4f", c / w / n }')
    printf 'median %d modules: wall %.2f s (%.3f x one module), cpu %.2f s = %.2f %% of a core per module\n' \
        "$count" "${wall[$count]}" "$ratio" "${cpu[$count]}" "$(awk -v s="$share" 'BEGIN { print s * 100 }')"
    awk -v s="$share" 'BEGIN { exit !(s < 0.05) }' || verdict=1
done
awk -v r="$(awk -v w="${wall[16]}" -v b="${wall[1]}" 'BEGIN { print w / b }')" 'BEGIN { exit !(r <= 1.10) }' || verdict=1
[ "$verdict" -eq 0 ] && echo "goals met: 16 modules within 1.10 x one, cpu under 5 % of a core per module" \
    || echo "a goal was missed (16 modules within 1.10 x one; cpu under 5 % of a core per module)"
exit "$verdict"
