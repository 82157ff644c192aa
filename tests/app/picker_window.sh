#!/usr/bin/env bash
# The port picker of the real window against seven simulated modules given
# with --port: four of different models, one silent, one in its boot loader
# and one whose port another program holds. Opening the list asks them all
# off the GUI thread: within about a second each row says what answered
# (model and identity), "no answer", "boot loader" or that another program
# holds the port; the window's debug lines carry the same texts. Done in
# Chinese and in English, with a screenshot of the open list in each.
#   picker_window.sh PROGRAM MODSIM CLI ZH.png EN.png
# Without a display of its own it re-runs itself under xvfb-run -a.
set -euo pipefail

program=$1
modsim=$2
cli=$3
shot_zh=$4
shot_en=$5

source "$(dirname "$0")/../common/window_session.sh"
window_session_on_xvfb "$@"

models=(PX30-RTU-MT PX30-8TC PX30-RTU-EC PX30-4AI-I-16)
extra_pids=()
holder_pid=
stop_extras() {
    [ -z "$holder_pid" ] || kill "$holder_pid" 2>/dev/null || true
    for extra in "${extra_pids[@]}"; do kill "$extra" 2>/dev/null || true; done
    extra_pids=()
    holder_pid=
}
trap 'stop_extras; window_session_cleanup' EXIT

# One more simulator; its device path goes to $device.
start_sim() {
    local out="$1"
    shift
    "$modsim" "$@" >"$out" 2>/dev/null </dev/zero &
    extra_pids+=($!)
    wait_for 10 "a simulator did not report its device" test -s "$out"
    device=$(head -n 1 "$out")
}

# The window's own simulator is the first model; the others come after it
# in the order of the rows.
run_in() {
    local lang=$1 shot=$2 scratch
    scratch=$(mktemp -d)
    local ports=()
    local index=1
    for model in "${models[@]:1}"; do
        start_sim "$scratch/sim$index" --model "$model" --identity "0A000000000000000000000$index"
        ports+=(--port "$device")
        index=$((index + 1))
    done
    start_sim "$scratch/silent" --silent
    silent=$device
    ports+=(--port "$device")
    start_sim "$scratch/boot" --start-in-boot
    boot=$device
    ports+=(--port "$device")
    start_sim "$scratch/held" --silent
    held=$device
    ports+=(--port "$device")

    program_args=(--lang "$lang" "${ports[@]}")
    window_session_start --model "${models[0]}"
    # Another program takes the last port once the window has listed it.
    # --slow-start: the holder waits the long waits on its silent module
    # rather than telling it silent within a second and letting go.
    "$cli" identify --slow-start --port "$held" --answer-timeout 60000 >"$scratch/holder" 2>&1 &
    holder_pid=$!
    holds_port() { ls -l "/proc/$holder_pid/fd" 2>/dev/null | grep -q -- "-> $held\$"; }
    wait_for 10 "the holder did not open its port" holds_port

    # A click on the port box opens the list.
    local opened
    opened=$(date +%s%N)
    click 740 560
    every_port_answered() { [ "$(grep -c "port answer" "$work/out.txt")" -ge 7 ]; }
    wait_for 10 "not every port answered" every_port_answered
    echo "$lang: every row answered $((($(date +%s%N) - opened) / 1000000)) ms after the click"
    for model in "${models[@]}"; do
        grep -q "port answer .* $model" "$work/out.txt" || fail "no row for $model"
    done
    grep -q "port answer .* 0A-00-00-00-00-00-00-00-00-00-00-01" "$work/out.txt" || fail "no identity in the rows"
    grep -q "port answer $silent $3" "$work/out.txt" || fail "the silent module's row: $(grep "port answer $silent" "$work/out.txt")"
    grep -q "port answer $boot .*$4" "$work/out.txt" || fail "the boot loader's row: $(grep "port answer $boot" "$work/out.txt")"
    grep -q "port answer $held $5" "$work/out.txt" || fail "the held port's row: $(grep "port answer $held" "$work/out.txt")"
    sleep 0.5
    shoot
    convert "$work/screen.png" -crop "${width}x$height+$x+$y" +repage "$shot"
    xdotool key Escape
    window_session_close "myapplock quit"
    stop_extras
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    rm -rf "$work" "$scratch"
    work=
}

run_in zh "$shot_zh" "无应答" "引导程序" "被其他程序占用"
run_in en "$shot_en" "no answer" "boot loader" "in use by another program"
echo "both languages: every port's answer shown"
