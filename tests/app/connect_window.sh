#!/usr/bin/env bash
# Starts the real window program on a private X display with a simulated module
# offered through --port, clicks the connect button where it is drawn and
# follows the welcome page through the connection into the main menu, taking
# a screenshot of each; then closes the program with its close button.
#   connect_window.sh PROGRAM MODSIM CONNECTING.png MAINMENU.png
# Without a display of its own it re-runs itself under xvfb-run -a.
set -euo pipefail

program=$1
modsim=$2
shot_connecting=$3
shot_menu=$4

if [ -z "${CONNECT_ON_XVFB:-}" ]; then
    export CONNECT_ON_XVFB=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

work=$(mktemp -d)
pid=
sim_pid=
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/out.txt" ] && tail -n 30 "$work/out.txt" >&2; exit 1; }

# A copy under a name of its own keeps the lock apart from other tests.
name="orvanetools-connect-$$"
mkdir -p "$work/program" "$work/runtime"
chmod 700 "$work/runtime"
cp "$program" "$work/program/$name"
if [ -d "$(dirname "$program")/resource" ]; then cp -r "$(dirname "$program")/resource" "$work/program/resource"; fi
export XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb
export QT_QUICK_BACKEND=software

# The simulated adapter runs until its standard input (the coprocess pipe) closes.
coproc SIM { exec "$modsim" --log "$work/modsim.log"; }
sim_pid=$SIM_PID
read -r -t 10 device <&"${SIM[0]}" || fail "orvane-modsim did not report its device"

"$work/program/$name" --port "$device" >"$work/out.txt" 2>&1 &
pid=$!
window=$(timeout 15 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1) || fail "no window appeared"
[ -n "$window" ] || fail "no window appeared"
eval "$(xdotool getwindowgeometry --shell "$window" | tr '[:upper:]' '[:lower:]')"
sleep 1

screen="$work/screen.png"
pixel() { # pixel X Y of the window in the last screenshot
    convert "$screen" -format "%[pixel:p{$(($1 + x)),$(($2 + y))}]" info:
}
shoot() { import -window root "$screen"; }

# Right end of the connect button, outside the round gauge that replaces it.
button_blue="srgb(0,113,188)"
shoot
[ "$(pixel 735 250)" = "$button_blue" ] || fail "no connect button: $(pixel 735 250)"

xdotool mousemove $((x + 600)) $((y + 270))
sleep 0.2
xdotool click 1
sleep 0.5
shoot
cp "$screen" "$shot_connecting"
[ "$(pixel 735 250)" = "srgb(238,238,238)" ] || fail "connect button still shown while connecting: $(pixel 735 250)"
[ "$(pixel 615 200)" = "srgb(255,255,255)" ] || [ "$(pixel 615 200)" = "srgb(224,224,224)" ] \
    || fail "no ripple gauge while connecting: $(pixel 615 200)"

# The disconnect button's frame (#1E1E1E) marks the main menu.
for _ in $(seq 60); do
    sleep 0.25
    shoot
    [ "$(pixel 341 555)" = "srgb(30,30,30)" ] && break
done
[ "$(pixel 341 555)" = "srgb(30,30,30)" ] || fail "the main menu did not appear: $(pixel 341 555)"
grep -q "in 00 02" "$work/modsim.log" || fail "the module was never asked for its identity"
grep -q "app iomodule register" "$work/out.txt" || fail "the module application was not registered"

# The model line (red text at 217,32, 510 by 25) shows once the module is identified.
red_pixels() {
    convert "$screen" -crop "510x25+$((x + 217))+$((y + 32))" +repage \
        -fx 'r > 0.8 && g < 0.3 && b < 0.3' -format '%[fx:round(mean * w * h)]' info:
}
for _ in $(seq 40); do
    shoot
    [ "$(red_pixels)" -gt 50 ] && break
    sleep 0.25
done
cp "$screen" "$shot_menu"
[ "$(red_pixels)" -gt 50 ] || fail "no model line on the main menu"
grep -q "in 0D 03 00 00" "$work/modsim.log" || fail "the module was never asked for its model"

# Close with the painted close button; the program ends normally.
xdotool mousemove $((x + width - 16)) $((y + 14))
sleep 0.2
xdotool click 1
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "exit code $status"
grep -q "lift info obj release" "$work/out.txt" || fail "the link was not released at exit"
echo "connect test passed; screenshots in $shot_connecting and $shot_menu"
