#!/usr/bin/env bash
# The update page's file dialog in the real program on a private X display:
# it opens as a window of its own, at least 640x420 (room for 40-character
# image names), centred on the program's window, with its buttons in the
# interface's language (Chinese here: Qt's own catalogues). It takes the
# keyboard when it opens and gives it back to the update page's open button
# when it closes (no window manager runs: nothing else would move it).
#   file_dialog_window.sh PROGRAM MODSIM SCREENSHOT.png
set -euo pipefail

program=$1
modsim=$2
shot=$3

source "$(dirname "$0")/../common/window_session.sh"
window_session_on_xvfb "$@"

program_args=(--lang zh)
window_session_start
main_x=$x main_y=$y main_width=$width main_height=$height
main_window=$(xdotool search --onlyvisible --pid "$pid" | head -n 1)

# Connect, open the update page, press its open button.
click 600 270
wait_for_pixel 60 341 555 "srgb(30,30,30)"
wait_for_line 30 "$work/out.txt" "app iomodule register"
click 185 285
menu_covered() { shoot && [ "$(pixel 341 555)" != "srgb(30,30,30)" ]; }
wait_for 30 "the update page did not open" menu_covered
click 615 390
dialog=$(timeout 30 xdotool search --sync --onlyvisible --name "选择升级文件" | head -n 1) || fail "no file dialog appeared"
[ -n "$dialog" ] || fail "no file dialog appeared"

dialog_placed() {
    eval "$(xdotool getwindowgeometry --shell "$dialog" | tr '[:upper:]' '[:lower:]')"
    local dx=$((x + width / 2 - main_x - main_width / 2)) dy=$((y + height / 2 - main_y - main_height / 2))
    [ "$width" -ge 640 ] && [ "$height" -ge 420 ] && [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]
}
wait_for 30 "the dialog is not 640x420 or more, centred on the window" dialog_placed
echo "dialog ${width}x$height at $x,$y; window ${main_width}x$main_height at $main_x,$main_y"
# The whole screen: the dialog over the program's window.
sleep_until_drawn() { shoot && [ "$(convert "$work/screen.png" -crop "${width}x$height+$x+$y" +repage -format '%[fx:standard_deviation>0.05?1:0]' info:)" = 1 ]; }
wait_for 30 "the dialog was never drawn" sleep_until_drawn
cp "$work/screen.png" "$shot"

# The keyboard is the dialog's: Escape closes it.
has_focus() { [ "$(xdotool getwindowfocus)" = "$1" ]; }
wait_for 10 "the dialog did not take the keyboard" has_focus "$dialog"
xdotool key Escape
dialog_gone() { ! xdotool search --onlyvisible --name "选择升级文件" >/dev/null 2>&1; }
wait_for 10 "Escape did not close the dialog" dialog_gone
# Back on the window, on the open button: Enter opens the dialog again.
wait_for 10 "the keyboard did not come back to the window" has_focus "$main_window"
xdotool key Return
timeout 10 xdotool search --sync --onlyvisible --name "选择升级文件" >/dev/null \
    || fail "Enter after the dialog did not press the open button"
