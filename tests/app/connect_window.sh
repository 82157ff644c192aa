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

source "$(dirname "$0")/../common/window_session.sh"
window_session_on_xvfb "$@"
window_session_start

screen="$work/screen.png"

click 600 270
# The round gauge replaces the connect button while the module is reached.
gauge_shown() {
    shoot
    [ "$(pixel 735 250)" = "srgb(238,238,238)" ] || return 1
    [ "$(pixel 615 200)" = "srgb(255,255,255)" ] || [ "$(pixel 615 200)" = "srgb(224,224,224)" ]
}
wait_for 30 "no ripple gauge in place of the connect button: $(pixel 735 250) $(pixel 615 200)" gauge_shown
cp "$screen" "$shot_connecting"

# The disconnect button's frame (#1E1E1E) marks the main menu.
wait_for_pixel 60 341 555 "srgb(30,30,30)"
grep -q "in 00 02" "$work/modsim.log" || fail "the module was never asked for its identity"
grep -q "app iomodule register" "$work/out.txt" || fail "the module application was not registered"

# The model line (red text at 217,32, 510 by 25) shows once the module is identified.
red_pixels() {
    convert "$screen" -crop "510x25+$((x + 217))+$((y + 32))" +repage \
        -fx 'r > 0.8 && g < 0.3 && b < 0.3' -format '%[fx:round(mean * w * h)]' info:
}
model_line_shown() { shoot && [ "$(red_pixels)" -gt 50 ]; }
wait_for 30 "no model line on the main menu" model_line_shown
cp "$screen" "$shot_menu"
grep -q "in 0D 03 00 00" "$work/modsim.log" || fail "the module was never asked for its model"

# Close with the painted close button; the program ends normally.
window_session_close "lift info obj release"
echo "connect test passed; screenshots in $shot_connecting and $shot_menu"
