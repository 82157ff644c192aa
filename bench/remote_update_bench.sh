#!/usr/bin/env bash
# Times `orvanetools-cli update` through ser2net's Telnet (RFC 2217)
# accepters against the same update on the simulator's pseudo-terminal, all
# on loopback, every simulator paced at 115200 baud, a 64 KiB image.
#
#   bench/remote_update_bench.sh [BUILD_DIR] [RUNS]
#
# direct: one module on its pseudo-terminal; remote: the same module through
# ser2net (runs alternate, so both meet the same load); remote x8: eight
# modules through eight accepters of one ser2net in one command. Prints the
# median wall time of each and the ratios. Goals: remote / direct <= 1.05,
# remote x8 / remote <= 1.10. Exits 1 when a goal is missed.
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"

build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
cli=$build/bin/orvanetools-cli
sim=$build/bin/orvane-modsim
tools=$build/bench

work=$(mktemp -d)
sim_pids=()
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
    for fd in $(seq 10 $((10 + 8))); do eval "exec ${fd}>&-" 2>/dev/null || true; done
    for pid in "${sim_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

"$tools/bench_make_image" "$work/image.bin" 65536

devices=()
for i in $(seq 0 7); do
    mkfifo "$work/control$i"
    "$sim" --baud 115200 <"$work/control$i" >"$work/device$i" &
    sim_pids+=($!)
    eval "exec $((10 + i))>\"$work/control$i\""
done
for i in $(seq 0 7); do
    for _ in $(seq 100); do
        [ -s "$work/device$i" ] && break
        sleep 0.05
    done
    devices+=("$(head -n 1 "$work/device$i")")
done

# Eight loopback ports nothing listens on (the kernel's table, in hex).
listening() { awk -v p="$(printf ':%04X' "$1")" '$4 == "0A" && substr($2, 9) == p { f = 1 } END { exit !f }' /proc/net/tcp; }
ports=()
candidate=$((20000 + RANDOM % 30000))
while [ "${#ports[@]}" -lt 8 ]; do
    listening "$candidate" || ports+=("$candidate")
    candidate=$((candidate + 1))
done
for i in $(seq 0 7); do
    printf 'connection: &m%d\n  accepter: telnet(rfc2217),tcp,127.0.0.1,%d\n  connector: serialdev,%s,115200n81,local\n' \
        "$i" "${ports[$i]}" "${devices[$i]}"
done >"$work/ser2net.yaml"
ser2net -n -c "$work/ser2net.yaml" 2>"$work/ser2net.err" &
server_pid=$!
for _ in $(seq 200); do
    listening "${ports[7]}" && break
    sleep 0.05
done

# Runs one update over the --port options given; prints its wall time.
timed_update() {
    local status=0
    # --force: the simulators already run the image after the first run.
    /usr/bin/time -f '%e' -o "$work/time" \
        "$cli" update --force --no-service-log "$@" "$work/image.bin" >"$work/out" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "exit status $status" >&2
        tail -n 9 "$work/out" >&2
        return 1
    fi
    cat "$work/time"
}

remote_ports=()
for port in "${ports[@]}"; do remote_ports+=(--port "rfc2217://127.0.0.1:$port"); done

direct=() remote=() eight=()
for run in $(seq "$runs"); do
    d=$(timed_update --port "${devices[0]}") && direct+=("$d")
    r=$(timed_update "${remote_ports[@]:0:2}") && remote+=("$r")
    e=$(timed_update "${remote_ports[@]}") && eight+=("$e")
    printf 'run %d: direct %s s, remote %s s, remote x8 %s s\n' "$run" "${d:-?}" "${r:-?}" "${e:-?}"
done
[ "${#direct[@]}" -gt 0 ] && [ "${#remote[@]}" -gt 0 ] && [ "${#eight[@]}" -gt 0 ] || { echo "no complete run" >&2; exit 1; }
md=$(printf '%s\n' "${direct[@]}" | median)
mr=$(printf '%s\n' "${remote[@]}" | median)
me=$(printf '%s\n' "${eight[@]}" | median)
ratio_remote=$(awk -v a="$mr" -v b="$md" 'BEGIN { printf "%.3f", a / b }')
ratio_eight=$(awk -v a="$me" -v b="$mr" 'BEGIN { printf "%.3f", a / b }')
printf 'median: direct %.2f s, remote %.2f s, remote x8 %.2f s\n' "$md" "$mr" "$me"
printf 'remote / direct %s (goal <= 1.05), remote x8 / remote %s (goal <= 1.10)\n' "$ratio_remote" "$ratio_eight"
awk -v a="$ratio_remote" -v b="$ratio_eight" 'BEGIN { exit !(a <= 1.05 && b <= 1.10) }'
