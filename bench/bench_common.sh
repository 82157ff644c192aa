# Shared by the benchmark scripts (sourced, not run).

# The median of the numbers on stdin, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Starts orvane-modsim ($sim) with ARGS, its frame log in $work/log. It runs
# until its stdin closes: a fifo held open by fd 3 until stop_sim. Sets
# sim_pid and device (the simulator's pseudo-terminal).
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

stop_sim() {
    exec 3>&- 2>/dev/null || true
    [ -n "${sim_pid:-}" ] && wait "$sim_pid" 2>/dev/null || true
    sim_pid=
}
