#!/usr/bin/env bash
# Installs what is missing, builds and starts the tool.
# Unless told otherwise a simulated module (orvane-modsim) is started on a
# pseudo-terminal and offered in the port picker, so the whole tool can be
# tried without hardware; the simulator stops when the tool closes.
#   ./run.sh                simulated adapter (PX30-RTU-MT)
#   ./run.sh --io           simulated IO module (PX30-8TC)
#   ./run.sh --no-sim       no simulator: only the system's serial ports
#   ./run.sh --sim-arg ARG  pass ARG on to orvane-modsim (repeatable)
# Any other argument goes to orvanetools (for example --port /dev/ttyUSB1).
set -euo pipefail
cd "$(dirname "$0")"

use_sim=1
sim_args=()
tool_args=()
while [ $# -gt 0 ]; do
    case "$1" in
        --io) sim_args+=(--model PX30-8TC) ;;
        --no-sim) use_sim=0 ;;
        --sim-arg)
            [ $# -ge 2 ] || { echo "run.sh: --sim-arg needs a value" >&2; exit 2; }
            sim_args+=("$2"); shift ;;
        *) tool_args+=("$1") ;;
    esac
    shift
done

./scripts/setup-deps.sh
cmake -S . -B build
# Only what is started here: the window program (with the resources and
# catalogue it carries) and the simulator. ./test.sh builds everything.
cmake --build build -j"$(nproc)" --target orvanetools orvane-modsim

if [ "$use_sim" -eq 0 ]; then
    exec ./build/bin/orvanetools "${tool_args[@]}"
fi

# The simulator runs until its standard input closes; the coprocess pipe is
# that input, closed (and the simulator ended) when this script leaves.
coproc SIM { exec ./build/bin/orvane-modsim "${sim_args[@]}"; }
sim_pid=$SIM_PID
sim_in=${SIM[1]}
stop_sim() {
    eval "exec ${sim_in}>&-" 2>/dev/null || true
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        kill -0 "$sim_pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill "$sim_pid" 2>/dev/null || true
}
trap stop_sim EXIT

device=
if ! read -r -t 10 device <&"${SIM[0]}" || [ -z "$device" ]; then
    echo "run.sh: orvane-modsim did not report its device" >&2
    exit 1
fi
# Keep draining the simulator's output so it can never block on a full pipe
# (a background job does not inherit the coprocess descriptors, so hand it a copy).
exec {sim_out}<&"${SIM[0]}"
cat <&"$sim_out" >/dev/null &
echo "run.sh: simulated module on $device (${sim_args[*]:-adapter})"
./build/bin/orvanetools --port "$device" "${tool_args[@]}"
