#!/usr/bin/env bash
# A cabinet's commands against simulated modules:
#   ip-from  `config set --ip-from` over 3 adapters, and over the same 3 with a
#            silent port among them (all paced at 115200 baud), in ABAB order;
#            goal: with the silent port at most 1.2 times as long as without.
#   scan     `scan --only` of 64 silent modules; goal: at most 2 s.
#
#   bench/cabinet_bench.sh [BUILD_DIR] [RUNS]
#
# Figures are medians of RUNS runs (default 5) of whole processes. Exits 1
# when a goal is missed.
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"

build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
cli=$build/bin/orvanetools-cli
sim=$build/bin/orvane-modsim

work=$(mktemp -d)
sim_pids=()
cleanup() {
    for pid in "${sim_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${sim_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# Starts a simulator with ARGS; prints its device.
start() {
    local out=$work/device${#sim_pids[@]}
    "$sim" --ignore-stdin "$@" >"$out" &
    sim_pids+=($!)
    for _ in $(seq 200); do
        [ -s "$out" ] && break
        sleep 0.05
    done
    head -n 1 "$out"
}

# Wall seconds of one command; its output in $work/out.
wall_of() {
    local start end
    start=$(date +%s.%N)
    "$@" >"$work/out" 2>&1 || true
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

verdict=0

# ---- --ip-from with a silent port ----
good=()
for i in 0 1 2; do good+=(--port "$(start --baud 115200)"); done
silent=(--port "$(start --baud 115200 --silent)")
without=()
with=()
for run in $(seq "$runs"); do
    a=$(wall_of "$cli" config set --no-service-log --ip-from 192.168.1.20 "${good[@]}")
    b=$(wall_of "$cli" config set --no-service-log --ip-from 192.168.1.20 "${good[@]}" "${silent[@]}")
    printf 'ip-from run %d: 3 adapters %.2f s, with a silent port %.2f s\n' "$run" "$a" "$b"
    without+=("$a")
    with+=("$b")
done
a=$(printf '%s\n' "${without[@]}" | median)
b=$(printf '%s\n' "${with[@]}" | median)
ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", b / a }')
printf 'median ip-from: 3 adapters %.2f s, with a silent port %.2f s: %.3f x\n' "$a" "$b" "$ratio"
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.2) }' || verdict=1

# ---- scan of 64 silent ports ----
ports=()
for i in $(seq 64); do ports+=(--port "$(start --silent)"); done
scans=()
for run in $(seq "$runs"); do
    s=$(wall_of "$cli" scan --only "${ports[@]}")
    printf 'scan run %d: 64 silent ports %.2f s\n' "$run" "$s"
    scans+=("$s")
done
s=$(printf '%s\n' "${scans[@]}" | median)
printf 'median scan of 64 silent ports: %.2f s\n' "$s"
awk -v s="$s" 'BEGIN { exit !(s <= 2.0) }' || verdict=1

[ "$verdict" -eq 0 ] && echo "goals met: silent port within 1.2 x, scan of 64 within 2 s" \
    || echo "a goal was missed (silent port within 1.2 x; scan of 64 within 2 s)"
exit "$verdict"
