#!/usr/bin/env bash
# Ports arriving and leaving on Windows: the window for Windows under Wine,
# started with one simulated module's COM port, is told by WM_DEVICECHANGE
# (devicechange.exe) that a second COM port has arrived, then that it has
# left again, each time after the port has been added to, or taken from,
# the system's port list (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, where Wine's
# port list comes from). The welcome page's port field changes to the port
# that arrived and back to the first port when it has left.
#   port_arrival_window.sh PROGRAM.exe MODSIM DEVICECHANGE.exe
set -euo pipefail

program=$1
modsim=$2
devicechange=$3

source "$(dirname "$0")/../../common/window_session.sh"
window_session_on_xvfb "$@"
window_session_start

# The port field of the welcome page, at its bottom right.
port_field() { shoot && convert "$work/screen.png" -crop "110x40+$((x + 670))+$((y + 540))" +repage "$1"; }
# Alike but for the text's smoothing, which may differ in a few pixels.
same_picture() { [ "$(compare -metric AE -fuzz 10% "$1" "$2" null: 2>&1 || true)" = 0 ]; }
port_field "$work/first.png"

# The second module's port, linked and listed as a USB-serial driver lists it.
coproc SIM2 { exec "$modsim" --log "$work/modsim2.log"; }
sim2_pid=$SIM2_PID
read -r -t 10 second_device <&"${SIM2[0]}" || fail "the second orvane-modsim did not report its device"
for number in $(seq 200 299); do
    ln -s "$second_device" "$ORVANE_WINEPREFIX/dosdevices/com$number" 2>/dev/null && break
done
second_link=$ORVANE_WINEPREFIX/dosdevices/com$number
second=COM$number
registry='HKLM\HARDWARE\DEVICEMAP\SERIALCOMM'
value="\\Device\\OrvaneTest$number"
second_cleanup() {
    "$ORVANE_WINDOW_RUNNER" reg delete "$registry" /v "$value" /f >/dev/null 2>&1 || true
    rm -f "$second_link"
    kill "$sim2_pid" 2>/dev/null || true
    window_session_cleanup
}
trap second_cleanup EXIT
"$ORVANE_WINDOW_RUNNER" reg add "$registry" /v "$value" /t REG_SZ /d "$second" /f >/dev/null 2>&1 ||
    fail "could not list $second in $registry"

"$ORVANE_WINDOW_RUNNER" "$devicechange" arrival "$second" OrvaneTools || fail "the arrival was not taken"
arrived() { port_field "$work/arrived.png" && ! same_picture "$work/first.png" "$work/arrived.png"; }
wait_for 20 "the port field did not change when $second arrived" arrived

"$ORVANE_WINDOW_RUNNER" reg delete "$registry" /v "$value" /f >/dev/null 2>&1 || fail "could not unlist $second"
rm -f "$second_link"
"$ORVANE_WINDOW_RUNNER" "$devicechange" removal "$second" OrvaneTools || fail "the removal was not taken"
left() { port_field "$work/left.png" && same_picture "$work/first.png" "$work/left.png"; }
wait_for 20 "the port field did not return to the first port when $second left" left

window_session_close "myapplock quit"
echo "port arrival test passed: $second arrived and left"
