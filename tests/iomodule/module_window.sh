#!/usr/bin/env bash
# Starts the real window program on a private X display with a simulated
# adapter offered through --port, connects, waits until the module application
# has identified the adapter and read its status record, opens the device
# status page with its menu button and takes a screenshot of the menu and of
# the page; then closes the program with its close button.
#   module_window.sh PROGRAM MODSIM MENU.png STATUS.png
# Without a display of its own it re-runs itself under xvfb-run -a.
set -euo pipefail

program=$1
modsim=$2
shot_menu=$3
shot_status=$4

source "$(dirname "$0")/../common/window_session.sh"
window_session_on_xvfb "$@"
window_session_start --status ip=10.20.30.40 --status offline_mask=0x05

click 600 270   # connect

# Identified and the record read: five status chunks of 60, 60, 60, 60 and 44 bytes.
five_chunks_asked() { [ "$(grep -c '^in 0D 04' "$work/modsim.log" || true)" -ge 5 ]; }
wait_for 60 "the status record was not read" five_chunks_asked
grep -q '^in 0D 03 00 00' "$work/modsim.log" || fail "the module was never identified"
counts=$(grep '^in 0D 04' "$work/modsim.log" | cut -d' ' -f7 | tr '\n' ' ')
[ "$counts" = "3C 3C 3C 3C 2C " ] || fail "status chunks asked for: $counts"

# The disconnect button's frame (#1E1E1E) marks the main menu.
wait_for_pixel 60 341 555 "srgb(30,30,30)"
convert "$work/screen.png" -crop "${width}x${height}+${x}+${y}" "$shot_menu"

# An adapter's menu offers three buttons (no calibration), centred: the device
# status button is the third, 560 to 680 across.
click 620 300
wait_for_line 30 "$work/out.txt" "PageDevStatus.*create"
# The page's blue refresh button stands where the menu has the status button's orange.
wait_for_pixel 30 570 285 "srgb(18,150,219)"
convert "$work/screen.png" -crop "${width}x${height}+${x}+${y}" "$shot_status"

window_session_close "app io module release"
echo "module window test passed; screenshots in $shot_menu and $shot_status"
