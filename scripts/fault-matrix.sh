#!/usr/bin/env bash
# Runs a firmware update (and a connection) against orvane-modsim once for
# every fault the simulator can inject, and writes a table of what the user
# sees and whether the module ended with the right image.
#
#   scripts/fault-matrix.sh [--quick] [--build DIR] [--out FILE]
#
#   --build DIR   where the programs were built (default build/)
#   --out FILE    the table (default docs/fault-matrix.md; "-" for stdout)
#   --quick       a smaller image and 200 ms answer waits instead of the
#                 shipped 3000 ms, for the test suite
#
# The update rows run the real `orvanetools-cli update` against a simulated
# adapter that saves the image it received only when the end step verified
# its check value. The hang-up row of the main menu runs the real window
# program under Xvfb. Every row must keep one rule: the tool reports success
# only when the module holds the image. The script exits non-zero when a row
# breaks it or does not end.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
out=docs/fault-matrix.md
quick=0
window_dir=
while [ $# -gt 0 ]; do
    case "$1" in
        --quick) quick=1 ;;
        --build) build=$2; shift ;;
        --out) out=$2; shift ;;
        --window-row) window_dir=$2; shift ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
    shift
done

bin=$(cd "$build/bin" && pwd)
modsim=$bin/orvane-modsim
cli=$bin/orvanetools-cli
window=$bin/orvanetools
for p in "$modsim" "$cli" "$window"; do
    [ -x "$p" ] || { echo "missing $p: build first" >&2; exit 2; }
done

if [ "$quick" = 1 ]; then
    timeout_ms=200
    image_size=4096
    row_limit=120
    # Slow end steps scaled to the short answer waits (ten waits: 2 s).
    short_end_delay=0.5
    long_end_delay=1.5
else
    timeout_ms=3000
    image_size=12800
    row_limit=600
    short_end_delay=2
    long_end_delay=10
fi

work=$(mktemp -d)
# FAULT_MATRIX_KEEP=1 keeps the logs of every row; FAULT_MATRIX_ROWS=REGEX runs
# only the rows whose number matches.
if [ -n "${FAULT_MATRIX_KEEP:-}" ]; then
    echo "logs in $work" >&2
else
    trap 'rm -rf "$work"' EXIT
fi
only=${FAULT_MATRIX_ROWS:-.}

# An application image for the simulator's model: a version block at 1536
# whose fifth text starts with "QH", the model name at 1664.
make_image() {
    local file=$1
    head -c "$image_size" /dev/urandom >"$file"
    {
        printf 'APP.PX30'; head -c 14 /dev/zero
        printf 'V2.0.0'; head -c 3 /dev/zero
        printf '2026-12-17'; head -c 2 /dev/zero
        printf 'HW1.0'; head -c 4 /dev/zero
        printf 'QH-PX30'; head -c 5 /dev/zero
    } | dd of="$file" bs=1 seek=1536 conv=notrunc status=none
    { printf 'PX30-RTU-MT'; head -c 117 /dev/zero; } | dd of="$file" bs=1 seek=1664 conv=notrunc status=none
}

image=$work/user.bin
make_image "$image"

# A module kept busy this long by each end request answers after the step's
# ten waits, and before the retry's identity query gives up.
busy_time=$(awk -v ms="$timeout_ms" 'BEGIN { print 13 * ms / 1000 }')
# A well-formed 0x01 frame: code and 64 data bytes.
info_frame=01$(printf '11%.0s' $(seq 64))

# Whether the module holds the image: the simulator wrote what it received
# after verifying the end step's check value.
module_image() {
    local saved=$1
    if [ ! -f "$saved" ]; then
        echo "no (old firmware kept)"
    elif cmp -s "$saved" "$image"; then
        echo "yes"
    else
        echo "WRONG IMAGE"
    fi
}

# Another model's image of the same size, for the row that replaces the file.
make_other_image() {
    local file=$1
    cp "$image" "$file"
    { printf 'PX30-8TC'; head -c 120 /dev/zero; } | dd of="$file" bs=1 seek=1664 conv=notrunc status=none
}

# What the test does once the simulator's log has COUNT lines starting with
# PATTERN: "hangup" the line, send the command line "SIGINT", or "swap" the
# image file for another model's and release the held boot-in.
watch_and_act() {
    local dir=$1 sim_pid=$2 cli_pid=$3 control=$4 action=$5 pattern=$6 count=$7
    while [ "$(grep -c "^$pattern" "$dir/modsim.log" 2>/dev/null || true)" -lt "$count" ]; do
        kill -0 "$sim_pid" 2>/dev/null || return 0
        kill -0 "$cli_pid" 2>/dev/null || return 0
        sleep 0.02
    done
    case "$action" in
        hangup) echo hangup >&"$control" ;;
        SIGINT) kill -INT "$cli_pid" ;;
        swap) make_other_image "$dir/swap.bin"; mv "$dir/swap.bin" "$dir/user.bin"; touch "$dir/release" ;;
    esac
}

# Seconds from `since` until the simulator's log shows its first packet.
time_to_first_packet() {
    local dir=$1 since=$2 sim_pid=$3
    while ! grep -q '^in 04 03' "$dir/modsim.log" 2>/dev/null; do
        kill -0 "$sim_pid" 2>/dev/null || return 0
        sleep 0.01
    done
    awk -v a="$since" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }' >"$dir/first-packet"
}

# One update row: modsim fault options, then the CLI's update.
#   update_row ID "fault text" "modsim args" [ACTION:PATTERN:COUNT] [update options] [once|first-packet]
# ACTION is done when the simulator's log shows COUNT lines starting with
# PATTERN (see watch_and_act). With "once" the row also requires that the
# module installed the image at most once (a slow end step must not make the
# tool write it again); with "first-packet" it times the first packet from
# the command's start and requires a single version query before boot-in.
update_row() {
    local id=$1 label=$2 args=$3 trigger=${4:-} update_options=${5:-} once=${6:-}
    local dir=$work/$id
    mkdir -p "$dir"
    # Each row writes its own copy, which a row may replace.
    cp "$image" "$dir/user.bin"
    args=${args//@DIR@/$dir}
    local sim_in=$dir/sim.in
    mkfifo "$sim_in"
    # The simulator reads control lines from the fifo; keeping a writer open
    # keeps it running until the row ends.
    # shellcheck disable=SC2086
    "$modsim" $args --save-image "$dir/saved.bin" --log "$dir/modsim.log" <"$sim_in" >"$dir/sim.out" 2>"$dir/sim.err" &
    local sim_pid=$!
    exec {control}>"$sim_in"
    local device=
    for _ in $(seq 100); do
        device=$(head -n 1 "$dir/sim.out" 2>/dev/null || true)
        [ -n "$device" ] && break
        sleep 0.05
    done
    local started=$SECONDS status=0 start_time
    start_time=$(date +%s.%N)
    # shellcheck disable=SC2086
    timeout "$row_limit" "$cli" update --service-log "$dir/service.jsonl" --port "$device" --answer-timeout "$timeout_ms" \
        $update_options "$dir/user.bin" >"$dir/cli.out" 2>"$dir/cli.err" &
    local cli_pid=$!
    if [ -n "$trigger" ]; then
        IFS=: read -r action pattern count <<<"$trigger"
        watch_and_act "$dir" "$sim_pid" "$cli_pid" "$control" "$action" "$pattern" "$count" &
    fi
    [ "$once" = first-packet ] && time_to_first_packet "$dir" "$start_time" "$sim_pid" &
    wait "$cli_pid" || status=$?
    local took=$((SECONDS - started))
    # The simulator may be gone already (a hang-up row): a write would end
    # this shell with SIGPIPE, so it is made in a subshell.
    (echo quit >&"$control") 2>/dev/null || true
    exec {control}>&-
    for _ in $(seq 50); do kill -0 "$sim_pid" 2>/dev/null || break; sleep 0.1; done
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    local seen
    if [ "$status" = 124 ]; then
        seen="no result after ${row_limit} s"
    elif [ "$status" = 0 ]; then
        seen=$(tail -n 1 "$dir/cli.out")
    else
        # The error line and the sentence on what the module runs now.
        seen=$(tail -n 2 "$dir/cli.err" 2>/dev/null | paste -sd '/' | sed 's|/| / |')
    fi
    local state
    state=$(grep -o '"module_state":"[a-z_]*"' "$dir/service.jsonl" 2>/dev/null | tail -n 1 | cut -d'"' -f4)
    local held
    held=$(module_image "$dir/saved.bin")
    local verdict=ok
    if [ "$status" = 0 ] && [ "$held" != yes ]; then verdict="FALSE SUCCESS"; fi
    if [ "$held" = "WRONG IMAGE" ]; then verdict="WRONG IMAGE"; fi
    # Nothing changed is said only of a module that never left its application.
    if [ "$state" = earlier_application ] && grep -q '^note mode boot' "$dir/modsim.log"; then verdict="STATE WRONG"; fi
    if [ "$state" = new_image ] && [ "$held" != yes ]; then verdict="STATE WRONG"; fi
    if [ "$status" = 124 ]; then verdict="NO END"; fi
    local installs
    installs=$(grep -c '^note image verified' "$dir/modsim.log" 2>/dev/null || true)
    if [ "$once" = once ]; then
        held="$held, installed ${installs}×"
        [ "$installs" -le 1 ] || verdict="INSTALLED ${installs} TIMES"
    fi
    if [ "$once" = first-packet ]; then
        # The time is a figure of this run; what the row checks is that the
        # boot loader's first answer sent the run straight on to boot-in.
        local first queries
        first=$(cat "$dir/first-packet" 2>/dev/null || echo none)
        queries=$(sed '/^in 04 01/q' "$dir/modsim.log" | grep -c '^in 00 00' || true)
        seen="$seen (first packet after $first s; version queries before boot-in: $queries)"
        [ "$queries" = 1 ] || verdict="NO FAST PATH"
    fi
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$id" "$label" "update" "exit $status: $seen" "${state:-none}" "$held" \
        "$took" "$verdict" >"$dir/row"
}


# The window program under Xvfb: connect to the simulated adapter, wait for
# the main menu, let the module hang up, and see where the window ends.
# Runs inside xvfb-run (see window_row); writes the row to DIR/row.
window_row_under_x() {
    local dir=$1
    local sim_in=$dir/sim.in
    mkfifo "$sim_in"
    "$modsim" --log "$dir/modsim.log" <"$sim_in" >"$dir/sim.out" 2>"$dir/sim.err" &
    local sim_pid=$!
    exec {control}>"$sim_in"
    local device=
    for _ in $(seq 100); do
        device=$(head -n 1 "$dir/sim.out" 2>/dev/null || true)
        [ -n "$device" ] && break
        sleep 0.05
    done
    # A copy under a name of its own keeps the single-instance lock apart.
    local name="orvanetools-faults-$$"
    mkdir -p "$dir/program" "$dir/runtime"
    chmod 700 "$dir/runtime"
    cp "$window" "$dir/program/$name"
    [ -d "$bin/resource" ] && cp -r "$bin/resource" "$dir/program/resource"
    local started=$SECONDS
    XDG_RUNTIME_DIR="$dir/runtime" XDG_STATE_HOME="$dir/state" QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software \
        "$dir/program/$name" --port "$device" >"$dir/window.out" 2>&1 &
    local pid=$!
    local seen="" verdict=ok
    local win
    win=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1) || true
    if [ -z "$win" ]; then
        seen="no window"; verdict="NO END"
    else
        eval "$(xdotool getwindowgeometry --shell "$win" | tr '[:upper:]' '[:lower:]')"
        sleep 1
        local screen=$dir/screen.png
        pixel() { convert "$screen" -format "%[pixel:p{$(($1 + x)),$(($2 + y))}]" info:; }
        wait_for_pixel() { # X Y COLOUR TRIES
            for _ in $(seq "$4"); do
                import -window root "$screen"
                [ "$(pixel "$1" "$2")" = "$3" ] && return 0
                sleep 0.25
            done
            return 1
        }
        xdotool mousemove $((x + 600)) $((y + 270)) click 1
        # The disconnect button's frame marks the main menu; the connect
        # button's blue the welcome page.
        if ! wait_for_pixel 341 555 "srgb(30,30,30)" 80; then
            seen="main menu never shown"; verdict="NO END"
        else
            (echo hangup >&"$control") 2>/dev/null || true
            if wait_for_pixel 735 250 "srgb(0,113,188)" 80 && grep -q "com hardware err" "$dir/window.out"; then
                cp "$screen" "$dir/welcome-after-hangup.png"
                seen="back on the welcome page with the connect button, status line 通讯口异常! and the port's error text"
            else
                seen="welcome page not shown again"; verdict="NO END"
            fi
        fi
        kill -0 "$pid" 2>/dev/null || { seen="$seen; the program died"; verdict="CRASH"; }
        xdotool mousemove $((x + width - 16)) $((y + 14)) click 1 2>/dev/null || true
    fi
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill "$pid" 2>/dev/null || true
    local status=0
    wait "$pid" || status=$?
    [ "$verdict" = ok ] && [ "$status" != 0 ] && { seen="$seen; exit status $status"; verdict="CRASH"; }
    (echo quit >&"$control") 2>/dev/null || true
    exec {control}>&-
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$id" "hang-up while the main menu is shown" "window" "$seen" \
        "n/a" "n/a (no update)" "$((SECONDS - started))" "$verdict" >"$dir/row"
}

window_row() {
    local dir=$work/$1
    mkdir -p "$dir"
    xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --window-row "$dir" --build "$build" $([ "$quick" = 1 ] && echo --quick) \
        >"$dir/xvfb.out" 2>&1 || true
    if [ ! -f "$dir/row" ]; then
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "hang-up while the main menu is shown" "window" \
            "could not be run: $(tail -n 1 "$dir/xvfb.out")" "n/a" "n/a" 0 "NOT RUN" >"$dir/row"
    fi
}

write_table() {
    local rows_file=$1
    echo "# Fault matrix"
    echo
    echo "What the user sees when the simulated module misbehaves, and whether the module ends"
    echo "with the right image. Each update row runs the real \`orvanetools-cli update\` against"
    echo "\`orvane-modsim\` with the fault option shown; the module saves the image it received"
    echo "only when the end step has verified the image's size and check value, and \"Module holds"
    echo "the new image\" compares that file with the image sent. The command line tool prints the"
    echo "same error texts as the update page of the window. The main-menu row runs the real"
    echo "window program under Xvfb."
    echo
    echo "The rule every row keeps: an update reports success only when the module confirmed the"
    echo "end of a transfer whose check value it verified (Check: ok). The command line reports"
    echo "success only when the module, asked after its reboot, answers with the image's version"
    echo "block within 15 s; otherwise it exits with 15 (新固件未运行!), as in rows 11 and 20 where"
    echo "the module holds the image but does not run it. Every ending also names what the module"
    echo "runs now (the service log's \`module_state\`, printed on stderr after the error line); the"
    echo "check fails a row that says \"nothing changed\" of a module that entered its boot loader, or"
    echo "\"new image\" of one that does not hold it."
    echo
    echo "Regenerate with \`scripts/fault-matrix.sh\` (after a build); the test suite runs the"
    echo "same matrix with \`--quick\` (test \`fault_matrix\`)."
    echo
    echo "Settings of this run: answer wait ${timeout_ms} ms, image of ${image_size} bytes."
    echo
    echo "| # | Fault | Run | What the user sees | Module state reported | Module holds the new image | Time (s) | Check |"
    echo "|---|---|---|---|---|---|---|---|"
    sort "$rows_file" | while IFS=$'\t' read -r id label kind seen state held took verdict; do
        echo "| $id | $label | $kind | $seen | $state | $held | $took | $verdict |"
    done
}

if [ -n "$window_dir" ]; then
    id=19
    window_row_under_x "$window_dir"
    exit 0
fi

rows=(
    "01|no fault|"
    "02|every 5th request dropped|--drop-every 5"
    "03|check byte of every 5th answer corrupted|--corrupt-every 5"
    "04|random noise between frames|--noise"
    "05|silence (no answers at all)|--silent"
    "06|stays in the boot loader|--stay-in-boot"
    "07|boot-in never confirmed|--no-confirm 1"
    "08|start never confirmed|--no-confirm 2"
    "09|packets never confirmed|--no-confirm 3"
    "10|end never confirmed|--no-confirm 4"
    "11|reboot never confirmed|--no-confirm 5"
    "12|packets acknowledged with 0xFE|--ack-fe"
    "13|every 4th packet refused (answer 7)|--refuse-every 4"
    "14|every 4th packet refused with 0xFF|--refuse-every 4 --refuse-byte 255"
    "15|paced at 115200 baud|--baud 115200"
    "16|paced at 115200 baud, every 5th request dropped|--baud 115200 --drop-every 5"
    "24|busy 13 answer waits on each end request, then answers all at once|--busy-step 4 --busy-time $busy_time"
    "25|never reads its line|--no-read"
    "26|floods heartbeats and never reads its line|--no-read --flood 09"
    "27|floods well-formed 0x01 frames|--flood $info_frame"
    "33|starts in the boot loader, which tells its model; no --force|--start-in-boot"
    "34|starts in the boot loader, which tells no model; no --force|--start-in-boot --boot-no-model"
    "35|starts in the boot loader of another model; no --force|--start-in-boot --model PX30-8TC"
)

for row in "${rows[@]}"; do
    IFS='|' read -r id label args <<<"$row"
    [[ $id =~ $only ]] && update_row "$id" "$label" "$args" &
done
[[ 17 =~ $only ]] && update_row 17 "hang-up in the middle of the transfer" "" "hangup:in 04 03:20" &
[[ 18 =~ $only ]] && update_row 18 "hang-up in the middle of the transfer, paced at 115200 baud" "--baud 115200" \
    "hangup:in 04 03:20" &
[[ 19 =~ $only ]] && window_row 19 &
[[ 20 =~ $only ]] && update_row 20 "stays in the boot loader, update with --force" "--stay-in-boot" "" --force &
[[ 21 =~ $only ]] && update_row 21 "end step confirmed after ${short_end_delay} s" "--end-delay $short_end_delay" "" "" once &
[[ 22 =~ $only ]] && update_row 22 "end step confirmed after ${long_end_delay} s" "--end-delay $long_end_delay" "" "" once &
[[ 23 =~ $only ]] && update_row 23 "starts in the boot loader (update cut off before), update with --force" \
    "--start-in-boot" "" --force &
[[ 28 =~ $only ]] && update_row 28 "image file replaced by another model's after the check (boot-in held until then)" \
    "--hold-boot-in @DIR@/release" "swap:note boot-in held:1" &
[[ 29 =~ $only ]] && update_row 29 "SIGINT before boot-in (module silent)" "--silent" "SIGINT:in 00 02:1" &
[[ 30 =~ $only ]] && update_row 30 "SIGINT during the packets, paced at 115200 baud" "--baud 115200" "SIGINT:in 04 03:20" &
[[ 31 =~ $only ]] && update_row 31 "SIGINT during an end step of ${long_end_delay} s" "--end-delay $long_end_delay" \
    "SIGINT:in 04 04:1" &
wait
# Timed alone, once the other rows have ended: beside thirty others its
# figure would be the machine's load.
[[ 32 =~ $only ]] && update_row 32 "starts in the boot loader, update with --force: time to the first packet" \
    "--start-in-boot" "" --force first-packet

cat "$work"/*/row >"$work/rows.tsv"
if [ "$out" = - ]; then
    write_table "$work/rows.tsv"
else
    mkdir -p "$(dirname "$out")"
    write_table "$work/rows.tsv" >"$out"
    echo "wrote $out"
fi
bad=$(cut -f8 "$work/rows.tsv" | grep -cv '^ok$' || true)
if [ "$bad" != 0 ]; then
    echo "fault matrix: $bad row(s) broke the rule or did not end:" >&2
    grep -v $'\tok$' "$work/rows.tsv" >&2
    exit 1
fi
