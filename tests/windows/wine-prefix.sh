#!/usr/bin/env bash
# The one Wine prefix the Windows tests of a run share, with its X display
# and a wine server kept up between the tests (each test then starts in
# a fraction of a second instead of bringing Wine up anew).
#   wine-prefix.sh up PREFIX     make the prefix once, start Xvfb and the server
#   wine-prefix.sh down PREFIX   stop the server and Xvfb again
# Wine needs an X display even for a console program: its explorer starts
# with the first program of a prefix. The display's number and Xvfb's
# process id are kept in PREFIX.run/, which wine-run.sh reads.
set -euo pipefail

action=${1:?usage: wine-prefix.sh up|down PREFIX}
prefix=$(realpath -m "${2:?usage: wine-prefix.sh up|down PREFIX}")
state=$prefix.run
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

stop() {
    if [[ -f $state/xvfb.pid ]]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
        kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
    fi
    rm -rf "$state"
}

start_display() {
    mkdir -p "$state"
    # Xvfb picks a free display itself and writes its number to fd 3.
    setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$state/display.tmp" \
        >/dev/null 2>&1 </dev/null &
    echo $! >"$state/xvfb.pid"
    for _ in $(seq 100); do
        [[ -s $state/display.tmp ]] && break
        sleep 0.05
    done
    [[ -s $state/display.tmp ]] || { echo "Xvfb did not start" >&2; exit 1; }
    echo ":$(tr -d '\n' <"$state/display.tmp")" >"$state/display"
    rm -f "$state/display.tmp"
}

case $action in
    up)
        stop
        # Nothing is left running when bringing it up fails or is interrupted.
        trap 'stop; exit 1' ERR INT TERM
        start_display
        export DISPLAY; DISPLAY=$(cat "$state/display")
        mkdir -p "$prefix"
        # The server first, so that every later program of the prefix
        # (wineboot too) finds it and it stays until "down".
        wineserver -p >/dev/null 2>&1 </dev/null
        [[ -f $prefix/system.reg ]] || wineboot -i >/dev/null 2>&1 </dev/null
        # Ports a crashed test left behind would otherwise be taken as busy.
        rm -f "$prefix"/dosdevices/com[0-9]*
        # The first program brings up explorer; later ones find it running.
        wine cmd /c exit 0 >/dev/null 2>&1 </dev/null
        trap - ERR INT TERM
        ;;
    down) stop ;;
    *) echo "usage: wine-prefix.sh up|down PREFIX" >&2; exit 2 ;;
esac
