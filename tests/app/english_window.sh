#!/usr/bin/env bash
# The window program in each language on a private X display: the connect
# button's label is measured on screen in Chinese and in English ("连接" and
# "Connect": the English word is much wider), and in English the program goes
# through the connection to the update page, with a screenshot of the welcome
# page and of the update page.
#   english_window.sh PROGRAM MODSIM WELCOME.png UPDATE.png
# Without a display of its own it re-runs itself under xvfb-run -a.
set -euo pipefail

program=$1
modsim=$2
shot_welcome=$3
shot_update=$4

source "$(dirname "$0")/../common/window_session.sh"
window_session_on_xvfb "$@"

# Width in pixels of the dark text in the grey part of the connect button.
label_width() {
    convert "$work/screen.png" -crop "160x30+$((x + 470))+$((y + 254))" +repage -threshold 50% -negate -trim \
        -format '%w' info: 2>/dev/null
}
# The window alone, as AppStream screenshots show it (packaging/screenshots/ are these).
window_shot() { convert "$work/screen.png" -crop "${width}x$height+$x+$y" +repage "$1"; }

program_args=(--lang zh)
window_session_start
shoot
chinese=$(label_width)
window_session_close "myapplock quit"
kill "$sim_pid" 2>/dev/null || true
wait "$sim_pid" 2>/dev/null || true
rm -rf "$work"

program_args=(--lang en)
window_session_start
shoot
english=$(label_width)
window_shot "$shot_welcome"
echo "connect label: $chinese pixels in Chinese, $english in English"
[ "$chinese" -gt 10 ] || fail "no Chinese label on the connect button ($chinese pixels)"
[ "$english" -gt $((chinese * 3 / 2)) ] || fail "the connect button is not labelled in English ($english against $chinese pixels)"

# Connect; the disconnect button's frame (#1E1E1E) marks the main menu; its
# first function button opens the update page, which covers that frame.
click 600 270
wait_for_pixel 60 341 555 "srgb(30,30,30)"
wait_for_line 30 "$work/out.txt" "app iomodule register"
click 185 285
menu_covered() { shoot && [ "$(pixel 341 555)" != "srgb(30,30,30)" ]; }
wait_for 30 "the update page did not open" menu_covered
window_shot "$shot_update"
window_session_close "myapplock quit"
echo "English window test passed; screenshots in $shot_welcome and $shot_update"
