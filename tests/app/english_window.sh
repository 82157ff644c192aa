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

screen=
shoot() { screen="$work/screen.png"; import -window root "$screen"; }
# The window alone, as AppStream screenshots show it (packaging/screenshots/ are these).
window_shot() { convert "$screen" -crop "${width}x$height+$x+$y" +repage "$1"; }
pixel() { convert "$screen" -format "%[pixel:p{$(($1 + x)),$(($2 + y))}]" info:; }
# Width in pixels of the dark text in the grey part of the connect button.
label_width() {
    convert "$screen" -crop "160x30+$((x + 470))+$((y + 254))" +repage -threshold 50% -negate -trim \
        -format '%w' info: 2>/dev/null
}
wait_for_connect_button() {
    for _ in $(seq 60); do
        shoot
        [ "$(pixel 735 250)" = "srgb(0,113,188)" ] && return
        sleep 0.25
    done
    fail "no connect button: $(pixel 735 250)"
}

program_args=(--lang zh)
window_session_start
wait_for_connect_button
chinese=$(label_width)
window_session_close "myapplock quit"
kill "$sim_pid" 2>/dev/null || true
wait "$sim_pid" 2>/dev/null || true
rm -rf "$work"

program_args=(--lang en)
window_session_start
wait_for_connect_button
english=$(label_width)
window_shot "$shot_welcome"
echo "connect label: $chinese pixels in Chinese, $english in English"
[ "$chinese" -gt 10 ] || fail "no Chinese label on the connect button ($chinese pixels)"
[ "$english" -gt $((chinese * 3 / 2)) ] || fail "the connect button is not labelled in English ($english against $chinese pixels)"

# Connect, wait for the main menu (the disconnect button's frame), open the update page.
click 600 270
for _ in $(seq 60); do
    sleep 0.25
    shoot
    [ "$(pixel 341 555)" = "srgb(30,30,30)" ] && break
done
[ "$(pixel 341 555)" = "srgb(30,30,30)" ] || fail "the main menu did not appear"
click 185 285
sleep 1
for _ in $(seq 40); do
    shoot
    [ "$(pixel 341 555)" != "srgb(30,30,30)" ] && break
    sleep 0.25
done
window_shot "$shot_update"
[ "$(pixel 341 555)" != "srgb(30,30,30)" ] || fail "the update page did not open"
window_session_close "myapplock quit"
echo "English window test passed; screenshots in $shot_welcome and $shot_update"
