#!/usr/bin/env bash
# What a module flooding valid frames costs the window program: the real
# window (Xvfb, software rendering) connects to orvane-modsim posing as an
# adapter, paced at 115200 baud like a real line; once the main menu is up the
# simulator sends PAYLOAD as frames over and over, as fast as the line takes
# them, and the window's processor time is measured for SECONDS.
# Goal: at most 25 % of one core. Prints the share and fails above it.
#   bench/flood_bench.sh [BUILD_DIR] [SECONDS] [PAYLOAD]
# PAYLOAD is hex, code byte first; the default is an unasked answer of code
# 0x0E with 66 data bytes. "09" floods heartbeats, "01" plus 64 bytes info
# answers.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
seconds=${2:-60}
payload=${3:-0E$(printf '11%.0s' $(seq 66))}
goal_percent=25
program=$build/bin/orvanetools
modsim=$build/bin/orvane-modsim

source "$(dirname "$0")/../tests/common/window_session.sh"
window_session_on_xvfb "$@"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }

# BAUD=0: the simulator unpaced, as fast as the pseudo-terminal goes.
baud=${BAUD:-115200}
sim_args=()
[ "$baud" = 0 ] || sim_args=(--baud "$baud")
window_session_start "${sim_args[@]}"
click 600 270
wait_for_pixel 60 341 555 "srgb(30,30,30)"
wait_for_line 30 "$work/out.txt" "app iomodule register"

echo "set fault flood=$payload" >&"${SIM[1]}"
ticks_per_second=$(getconf CLK_TCK)
start_ticks=$(cpu_ticks)
start_time=$(date +%s.%N)
sleep "$seconds"
end_ticks=$(cpu_ticks)
end_time=$(date +%s.%N)
echo "set fault flood=off" >&"${SIM[1]}"

percent=$(echo "scale=1; 100 * ($end_ticks - $start_ticks) / $ticks_per_second / ($end_time - $start_time)" | bc)
cpu_s=$(echo "scale=2; ($end_ticks - $start_ticks) / $ticks_per_second" | bc)
frames=$(grep -c 'flood' "$work/modsim.log" 2>/dev/null || true)
echo "flood of ${payload:0:2} frames for $seconds s: window used ${cpu_s} s of processor time, $percent % of one core (goal <= $goal_percent %); load $(cut -d' ' -f1-3 /proc/loadavg)"
kill -0 "$pid" 2>/dev/null || fail "the window program ended during the flood"
window_session_close "myapplock quit"
[ "$(echo "$percent <= $goal_percent" | bc)" -eq 1 ] || { echo "FAIL: above the goal" >&2; exit 1; }
