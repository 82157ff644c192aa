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
#
# Beside them, bench/minimal_client (one blocking request after another, no
# threads) does the same exchange on the pseudo-terminal and through a raw
# accepter of the same ser2net: what the server's hop costs any client, and
# what is left of the command line's own share.
#
# ser2net's connections are set up with `chardelay: false`: by default it
# holds what the serial side sends for at least 1 ms (two characters' time)
# before passing it on, which a request-and-answer protocol pays on every
# packet. CHARDELAY=true keeps ser2net's default.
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
while [ "${#ports[@]}" -lt 9 ]; do
    listening "$candidate" || ports+=("$candidate")
    candidate=$((candidate + 1))
done
chardelay=${CHARDELAY:-false}
{
    for i in $(seq 0 7); do
        printf 'connection: &m%d\n  accepter: telnet(rfc2217),tcp,127.0.0.1,%d\n  connector: serialdev,%s,115200n81,local\n' \
            "$i" "${ports[$i]}" "${devices[$i]}"
        printf '  options:\n    chardelay: %s\n' "$chardelay"
    done
    # The minimal client's way to the first module: a raw accepter.
    printf 'connection: &raw0\n  accepter: tcp,127.0.0.1,%d\n  connector: serialdev,%s,115200n81,local\n' \
        "${ports[8]}" "${devices[0]}"
    printf '  options:\n    chardelay: %s\n' "$chardelay"
} >"$work/ser2net.yaml"
ser2net -n -c "$work/ser2net.yaml" 2>"$work/ser2net.err" &
server_pid=$!
for _ in $(seq 200); do
    listening "${ports[8]}" && break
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

# Runs the minimal client against one line; prints its wall time.
timed_minimal() {
    local status=0
    /usr/bin/time -f '%e' -o "$work/time" "$tools/minimal_client" "$1" "$work/image.bin" >"$work/out" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "minimal client: exit status $status" >&2
        tail -n 3 "$work/out" >&2
        return 1
    fi
    cat "$work/time"
}

remote_ports=()
for port in "${ports[@]:0:8}"; do remote_ports+=(--port "rfc2217://127.0.0.1:$port"); done

direct=() remote=() eight=() minimal_direct=() minimal_remote=()
for run in $(seq "$runs"); do
    d=$(timed_update --port "${devices[0]}") && direct+=("$d")
    r=$(timed_update "${remote_ports[@]:0:2}") && remote+=("$r")
    e=$(timed_update "${remote_ports[@]}") && eight+=("$e")
    md_run=$(timed_minimal "${devices[0]}") && minimal_direct+=("$md_run")
    mr_run=$(timed_minimal "tcp:127.0.0.1:${ports[8]}") && minimal_remote+=("$mr_run")
    printf 'run %d: direct %s s, remote %s s, remote x8 %s s, minimal direct %s s, minimal remote (raw) %s s\n' \
        "$run" "${d:-?}" "${r:-?}" "${e:-?}" "${md_run:-?}" "${mr_run:-?}"
done
[ "${#direct[@]}" -gt 0 ] && [ "${#remote[@]}" -gt 0 ] && [ "${#eight[@]}" -gt 0 ] || { echo "no complete run" >&2; exit 1; }
md=$(printf '%s\n' "${direct[@]}" | median)
mr=$(printf '%s\n' "${remote[@]}" | median)
me=$(printf '%s\n' "${eight[@]}" | median)
ratio_remote=$(awk -v a="$mr" -v b="$md" 'BEGIN { printf "%.3f", a / b }')
ratio_eight=$(awk -v a="$me" -v b="$mr" 'BEGIN { printf "%.3f", a / b }')
printf 'median: direct %.2f s, remote %.2f s, remote x8 %.2f s\n' "$md" "$mr" "$me"
printf 'remote / direct %s (goal <= 1.05), remote x8 / remote %s (goal <= 1.10)\n' "$ratio_remote" "$ratio_eight"
if [ "${#minimal_direct[@]}" -gt 0 ] && [ "${#minimal_remote[@]}" -gt 0 ]; then
    mmd=$(printf '%s\n' "${minimal_direct[@]}" | median)
    mmr=$(printf '%s\n' "${minimal_remote[@]}" | median)
    printf 'minimal client: direct %.2f s, through the server %.2f s (%s); remote / minimal through the server %s\n' \
        "$mmd" "$mmr" "$(awk -v a="$mmr" -v b="$mmd" 'BEGIN { printf "%.3f", a / b }')" \
        "$(awk -v a="$mr" -v b="$mmr" 'BEGIN { printf "%.3f", a / b }')"
fi
awk -v a="$ratio_remote" -v b="$ratio_eight" 'BEGIN { exit !(a <= 1.05 && b <= 1.10) }'
