#!/usr/bin/env bash
# The installed window for Windows under Wine beside the Linux window: seconds
# from the program's start until its window is mapped, the Windows one
# installed from the .msi (silently, into a prefix of the benchmark's own)
# and started from Program Files, the Linux one from the build, each on its
# own display, in turn (Linux, Windows, ...), each closed with its close
# button before the next start. Prints each pair, the medians, the ratio
# Windows / Linux, and the installer's size (packed, and unpacked as installed).
#   bench/windows_window_bench.sh [LINUX_BUILD] [WINDOWS_BUILD] [RUNS]   (default build build-windows 5)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/bench_common.sh"
linux=$(cd "${1:-build}" && pwd)
windows=$(cd "${2:-build-windows}" && pwd)
runs=${3:-5}
msi=$(ls "$windows"/OrvaneTools-*-x64.msi | head -n 1)
[ -f "$msi" ] || { echo "no installer in $windows (scripts/make-windows-installer.sh)" >&2; exit 1; }

work=$(mktemp -d)
export ORVANE_WINEPREFIX=$work/prefix
linux_xvfb=
cleanup() {
    [ -n "$linux_xvfb" ] && kill "$linux_xvfb" 2>/dev/null || true
    "$here/../tests/windows/wine-prefix.sh" down "$ORVANE_WINEPREFIX"
    rm -rf "$work"
}
trap cleanup EXIT
"$here/../tests/windows/wine-prefix.sh" up "$ORVANE_WINEPREFIX"
wine_run=$here/../tests/windows/wine-run.sh
"$wine_run" msiexec /i "Z:${msi//\//\\}" /qn
windows_display=$(cat "$ORVANE_WINEPREFIX.run/display")

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/linux.display" >/dev/null 2>&1 </dev/null &
linux_xvfb=$!
for _ in $(seq 100); do [ -s "$work/linux.display" ] && break; sleep 0.05; done
linux_display=":$(tr -d '\n' <"$work/linux.display")"
export XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software

# Seconds from the start of "$@" on display $1 until its window is mapped;
# then the window is closed with its close button.
start_to_mapped() {
    local display=$1
    shift
    local t0 t1 pid window
    t0=$(date +%s.%N)
    DISPLAY=$display "$@" >/dev/null 2>&1 &
    pid=$!
    until window=$(DISPLAY=$display xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1) &&
          [ -n "$window" ]; do
        kill -0 "$pid" 2>/dev/null || { echo "the program ended before it showed a window" >&2; return 1; }
        sleep 0.005
    done
    t1=$(date +%s.%N)
    # The close button, once the page takes clicks.
    sleep 2
    eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$window" | tr '[:upper:]' '[:lower:]')"
    DISPLAY=$display xdotool mousemove --sync $((x + width - 16)) $((y + 14)) click 1
    for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$t1 - $t0" | bc
}

# One start of each that is not counted (caches of the disk and of Wine).
start_to_mapped "$linux_display" "$linux/bin/orvanetools" >/dev/null
start_to_mapped "$windows_display" "$wine_run" 'C:\Program Files\OrvaneTools\orvanetools.exe' >/dev/null
for run in $(seq "$runs"); do
    l=$(start_to_mapped "$linux_display" "$linux/bin/orvanetools")
    w=$(start_to_mapped "$windows_display" "$wine_run" 'C:\Program Files\OrvaneTools\orvanetools.exe')
    echo "$l" >>"$work/linux"
    echo "$w" >>"$work/windows"
    printf 'run %d: start to mapped window  Linux %.3f s  Windows under Wine %.3f s\n' "$run" "$l" "$w"
done
linux_median=$(median <"$work/linux")
windows_median=$(median <"$work/windows")
printf 'median start to mapped window: Linux %.3f s, installed Windows window under Wine %.3f s, ratio Windows / Linux %.2f\n' \
    "$linux_median" "$windows_median" "$(echo "$windows_median / $linux_median" | bc -l)"
installed=$(du -sk "$ORVANE_WINEPREFIX/drive_c/Program Files/OrvaneTools" | cut -f1)
printf 'installer %s: %.1f MiB, %.1f MiB installed\n' "$(basename "$msi")" \
    "$(echo "$(stat -c %s "$msi") / 1048576" | bc -l)" "$(echo "$installed / 1024" | bc -l)"
