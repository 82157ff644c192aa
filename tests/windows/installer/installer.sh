#!/usr/bin/env bash
# The Windows installer as a plant's IT department deploys it, under Wine in a
# prefix of its own made fresh: installed silently (msiexec /i /qn), the
# installed command line and window started from where they were installed
# against a simulated module on a COM port (identify; an update to success,
# the module's image the same byte for byte; the window's main menu with the
# model), then uninstalled silently, after which nothing is left but the
# user's service log.
#   installer.sh MSI LINUX_BUILD_DIR   (its orvane-modsim and bench_make_image)
set -euo pipefail
[ -f "$1" ] || { echo "FAIL: no installer $1 (scripts/make-windows-installer.sh makes it)" >&2; exit 1; }
msi=$(realpath "$1")
modsim=$(realpath "$2/bin/orvane-modsim")
make_image=$(realpath "$2/bench/bench_make_image")
work=$(mktemp -d --tmpdir orvane-installer.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
xvfb_pid= sim_pid= window_pid=
cleanup() {
    for p in $window_pid $sim_pid; do kill "$p" 2>/dev/null || true; done
    if [ -n "$xvfb_pid" ]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
        kill "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; for f in "$work"/*.txt; do [ -f "$f" ] && { echo "--- $(basename "$f")"; tail -n 20 "$f"; }; done >&2; exit 1; }
windows_path() { echo "Z:${1//\//\\}"; }

# A display of its own: Wine's explorer starts with the first program.
setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 </dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(tr -d '\n' <"$work/display")"
mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1 </dev/null
wineboot -i >/dev/null 2>&1 </dev/null
drive_c=$WINEPREFIX/drive_c
# Everything of the prefix a program could leave behind, Wine's own folder aside.
files_of_prefix() { (cd "$drive_c" && find . -path ./windows -prune -o -print | sort); }
files_of_prefix >"$work/before.list"

# ---- install ----
wine msiexec /i "$(windows_path "$msi")" /qn >"$work/install.txt" 2>&1 || fail "msiexec /i ended with $?"
installed="$drive_c/Program Files/OrvaneTools"
for file in orvanetools.exe orvanetools-cli.exe qt.conf platforms/qwindows.dll translations/qtbase_zh_CN.qm \
            resource/logo.png qml/QtQuick/Controls.2/qmldir; do
    [ -f "$installed/$file" ] || fail "not installed: $file"
done
# Windows puts it in the common Start menu, Wine in the installing user's.
(cd "$drive_c" && find . -path '*/Start Menu/Programs/OrvaneTools/OrvaneTools.lnk' | grep -q .) ||
    fail "no Start-menu entry"
program='C:\Program Files\OrvaneTools'

# ---- the simulated module on COM5 ----
start_module() {
    coproc SIM { exec "$modsim" --log "$work/modsim.log" "$@"; }
    sim_pid=$SIM_PID
    local device
    read -r -t 10 device <&"${SIM[0]}" || fail "orvane-modsim did not report its device"
    ln -sfn "$device" "$WINEPREFIX/dosdevices/com5"
}
stop_module() { kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; sim_pid=; }

# ---- the installed command line ----
"$make_image" "$work/image.bin" 12800
start_module --save-image "$work/saved.bin"
wine "$program\\orvanetools-cli.exe" identify --port COM5 >"$work/identify.txt" 2>&1 ||
    fail "identify ended with $?"
grep -q "PX30" "$work/identify.txt" || fail "identify named no model"
wine "$program\\orvanetools-cli.exe" update --port COM5 "$(windows_path "$work/image.bin")" >"$work/update.txt" 2>&1 ||
    fail "update ended with $?"
cmp -s "$work/image.bin" "$work/saved.bin" || fail "the module's image is not the one sent"
stop_module

# ---- the installed window: its main menu with the model ----
start_module
work_screen=$work
source "$(dirname "$0")/../../common/window_probe.sh"
wine "$program\\orvanetools.exe" --port COM5 >"$work/window.txt" 2>&1 &
window_pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$window_pid" | head -n 1) || fail "no window appeared"
eval "$(xdotool getwindowgeometry --shell "$window" | tr '[:upper:]' '[:lower:]')"
[ "$width" = 800 ] && [ "$height" = 600 ] || fail "the window is ${width}x$height, not 800x600"
# The connect button's blue, then the disconnect button's frame of the main menu.
wait_for_pixel 60 735 250 "srgb(0,113,188)"
click 600 270
wait_for_pixel 60 341 555 "srgb(30,30,30)"
wait_for_line 30 "$work/modsim.log" "in 0D 03 00 00"
# Closed with its painted close button, as a user closes it.
click $((width - 16)) 14
window_ended() { ! kill -0 "$window_pid" 2>/dev/null; }
wait_for 60 "the window did not close" window_ended
window_pid=
stop_module
rm -f "$WINEPREFIX/dosdevices/com5"

# ---- uninstall: nothing left but the service log ----
wine msiexec /x "$(windows_path "$msi")" /qn >"$work/uninstall.txt" 2>&1 || fail "msiexec /x ended with $?"
files_of_prefix >"$work/after.list"
left=$(comm -13 "$work/before.list" "$work/after.list")
# The user's own files stay: the service log, and the caches Qt keeps for
# the user (compiled QML documents, shaders) under %LOCALAPPDATA%.
local_data="./users/$(id -un)/AppData/Local"
kept="^$local_data/(orvanetools(/service\.jsonl)?|OV(/orvanetools(/cache(/qmlcache(/[0-9a-f]+\.(qmlc|jsc))?)?)?)?|cache(/qtshadercache-[^/]+(/[0-9a-f]+)?)?)$"
unexpected=$(comm -13 "$work/before.list" "$work/after.list" | grep -Ev "$kept" || true)
[ -z "$unexpected" ] || fail "left after the uninstall: $(echo; echo "$unexpected")"
grep -q '"update"' "$drive_c/$local_data/orvanetools/service.jsonl" || fail "the service log holds no update"
echo "installer test passed: $(du -k "$msi" | cut -f1) KiB installed, used and removed"
