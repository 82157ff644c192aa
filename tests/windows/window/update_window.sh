#!/usr/bin/env bash
# An update from the window for Windows under Wine, as a technician makes it:
# connect, open the update page, choose the image in the file dialog (Wine's
# own, as Windows' is: the file's name typed into its name field), press the
# update button, until the program reports "success" (its line "update
# outcome: 0"); the simulated module then holds the image byte for byte.
# Driven as the Linux window is (tests/common/window_session.sh).
# With "hang-up", the module's line is hung up in the middle of the packets
# (the simulator, paced at 115200 baud, ends): the update ends with outcome 11
# and the module state "unknown", said by the window, which is still there.
# With "close", the window's close button is pressed in the middle of the
# packets: the window stays and asks first (the question dims the whole
# window), and the update goes on meanwhile.
#   update_window.sh PROGRAM.exe MODSIM IMAGE_MAKER [hang-up|close]
set -euo pipefail

program=$1
modsim=$2
make_image=$3
ending=${4:-success}

source "$(dirname "$0")/../../common/window_session.sh"
window_session_on_xvfb "$@"
saved=$(mktemp --tmpdir orvane-saved.XXXXXX)
trap 'rm -f "$saved"; window_session_cleanup' EXIT
if [ "$ending" != success ]; then
    window_session_start --baud 115200
else
    window_session_start --save-image "$saved"
fi
"$make_image" "$work/user.bin" 12800

click 600 270                     # connect
wait_for_pixel 60 341 555 "srgb(30,30,30)"   # the main menu's disconnect button
wait_for_line 30 "$work/out.txt" "app iomodule register"
click 180 300                     # the update button, first of the adapter's three
menu_hidden() { lacks_pixel 341 555 "srgb(30,30,30)"; }
wait_for 30 "no update page" menu_hidden

click 615 390                     # the open button: the file dialog
# Wine's dialog covers the window, its white name field along the bottom.
field() { shoot && convert "$work/screen.png" -crop "300x16+$((x + 280))+$((y + 438))" +repage "$work/$1.png"; }
dialog_shown() { field dialog && [ "$(convert "$work/dialog.png" -format '%[fx:mean > 0.98]' info:)" = 1 ]; }
wait_for 30 "no file dialog" dialog_shown
click 428 445
xdotool type --delay 0 "Z:${work//\//\\}\\user.bin"
xdotool key Return
dialog_gone() { field now && [ "$(compare -metric AE -fuzz 10% "$work/dialog.png" "$work/now.png" null: 2>&1 || true)" != 0 ]; }
wait_for 30 "the file dialog stayed open" dialog_gone

# The update button. Wine gives the first press after its dialog has closed
# to making the window active again, so it is pressed until the module is
# asked into its boot loader.
update_started() { grep -q '^in 04' "$work/modsim.log"; }
started=
for _ in 1 2 3; do
    click 615 300
    for _ in $(seq 15); do
        update_started && { started=1; break; }
        sleep 0.2
    done
    [ -n "$started" ] && break
done
[ -n "$started" ] || fail "three presses of the update button started no update"
if [ "$ending" = hang-up ]; then
    wait_for_line 30 "$work/modsim.log" "^in 04 03"
    kill "$sim_pid"
    wait_for_line 60 "$work/out.txt" "update outcome: [0-9]+"
    grep -Eq "update outcome: 11 unknown" "$work/out.txt" ||
        fail "the hang-up ended otherwise: $(grep 'update outcome' "$work/out.txt")"
    kill -0 "$pid" 2>/dev/null || fail "the window ended with the line"
    # Back on the welcome page, the module state in red under the error.
    wait_for_pixel 30 735 250 "srgb(0,113,188)"
    state_line_shown() {
        shoot && [ "$(convert "$work/screen.png" -crop "340x16+$((x + 440))+$((y + 202))" +repage \
            -fx 'r > 0.7 && g < 0.3 && b < 0.3' -format '%[fx:round(mean * w * h)]' info:)" -gt 50 ]
    }
    wait_for 30 "no module state under the error" state_line_shown
    window_session_close "myapplock quit"
elif [ "$ending" = close ]; then
    wait_for_line 30 "$work/modsim.log" "^in 04 03"
    click $((width - 16)) 14
    # The question's veil over the page's light grey, in a corner far from its buttons.
    dimmed() { shoot && [ "$(convert "$work/screen.png" -format "%[fx:round(255 * p{$((x + 20)),$((y + 580))}.r)]" info:)" -lt 160 ]; }
    wait_for 30 "no question before the window closes" dimmed
    kill -0 "$pid" 2>/dev/null || fail "the window closed without asking"
    packets=$(grep -c '^in 04 03' "$work/modsim.log")
    more_packets() { [ "$(grep -c '^in 04 03' "$work/modsim.log")" -gt "$packets" ]; }
    wait_for 10 "the update stopped while the question was asked" more_packets
    grep -q "update outcome" "$work/out.txt" && fail "the update ended while the question was asked"
else
    wait_for_line 120 "$work/out.txt" "update outcome: [0-9]+"
    grep -Eq "update outcome: 0( |$)" "$work/out.txt" || fail "the update did not succeed: $(grep 'update outcome' "$work/out.txt")"
    cmp -s "$work/user.bin" "$saved" || fail "the module's image is not the one chosen"
    window_session_close "lift info obj release"
fi
echo "window update test passed: $ending"
