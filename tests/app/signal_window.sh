#!/usr/bin/env bash
# SIGTERM to the real window program during an update's packets, on a private
# X display against a simulated module paced as a real line: the window stops
# the update at its next safe point, shows "升级已中断" and what the module
# now runs on the update page, writes the service-log line and then ends by
# itself with exit code 0; the module is left in its boot loader.
#   signal_window.sh PROGRAM MODSIM CLI MAKE_IMAGE SCREENSHOT.png
set -euo pipefail

program=$1
modsim=$2
cli=$3
make_image=$4
shot=$5

source "$(dirname "$0")/../common/window_session.sh"
window_session_on_xvfb "$@"

program_args=(--lang zh)
window_session_start --baud 115200
"$make_image" "$work/user.bin" 65536

# Connect, open the update page, choose the image in the file dialog.
click 600 270
wait_for_pixel 60 341 555 "srgb(30,30,30)"
wait_for_line 30 "$work/out.txt" "time:"
click 185 285
menu_covered() { shoot && [ "$(pixel 341 555)" != "srgb(30,30,30)" ]; }
wait_for 30 "the update page did not open" menu_covered
click 615 390
dialog=$(timeout 30 xdotool search --sync --onlyvisible --name "选择升级文件" | head -n 1) || fail "no file dialog appeared"
eval "$(xdotool getwindowgeometry --shell "$dialog" | tr '[:upper:]' '[:lower:]' | sed 's/^/dialog_/')"
xdotool mousemove --sync $((dialog_x + dialog_width / 2)) $((dialog_y + 15)) click 1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 0 "$work/user.bin"
xdotool key Return
dialog_gone() { ! xdotool search --onlyvisible --name "选择升级文件" >/dev/null 2>&1; }
wait_for 30 "the file dialog stayed open" dialog_gone
click 615 300

# A tenth of the packets, then the signal.
packets_sent() { [ "$(grep -c '^in 04 03' "$work/modsim.log" || true)" -ge 100 ]; }
wait_for 60 "the update's packets did not start" packets_sent
kill -TERM "$pid"
wait_for_line 30 "$work/out.txt" "update outcome: 16 boot_loader"
# The ending is on the page while the window stays: "升级已中断" in red.
ending_shown() { shoot && [ "$(convert "$work/screen.png" -crop "350x60+$((x + 440))+$((y + 195))" +repage \
    -fuzz 20% -fill white +opaque red -fill black -opaque red -negate -trim -format '%w' info: 2>/dev/null)" -gt 40 ]; }
wait_for 5 "no ending on the update page" ending_shown
kill -0 "$pid" 2>/dev/null || fail "the window went before its ending could be read"
convert "$work/screen.png" -crop "${width}x$height+$x+$y" +repage "$shot"
program_ended() { ! kill -0 "$pid" 2>/dev/null; }
wait_for 30 "the window did not end after its ending" program_ended
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "exit code $status"

log="$work/state/orvanetools/service.jsonl"
[ -f "$log" ] || fail "no service log"
grep -q '"module_state":"boot_loader"' "$log" || fail "service log: $(cat "$log")"
grep -q '"result":16' "$log" || fail "service log: $(cat "$log")"
if grep -q '^in 04 04' "$work/modsim.log"; then fail "the end step was sent after the signal"; fi
# The module itself answers from its boot loader.
"$cli" --lang en identify --port "$device" >"$work/identify.txt" 2>&1 || true
grep -q "boot loader (no application)" "$work/identify.txt" || fail "the module: $(cat "$work/identify.txt")"
echo "signal during the update: stopped, logged, module in its boot loader"
