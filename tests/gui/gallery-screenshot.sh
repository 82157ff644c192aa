#!/usr/bin/env bash
# Takes a screenshot of the item gallery under a virtual X server, with the
# stand-alone preview built with the tests.
#   tests/gui/gallery-screenshot.sh [BUILD_DIR] [OUTPUT.png] [--edit]
# --edit switches edit mode on (by clicking its switch) before the picture
# is taken. Fails when the picture shows next to nothing.
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir=${1:-build}
output=${2:-$build_dir/gallery.png}
edit=${3:-}

program=("$build_dir/tests/bin/orvane-gallery-preview" "$PWD/resource/gallery")

xvfb-run -a -s "-screen 0 1280x960x24" bash -c '
    set -euo pipefail
    output=$1; edit=$2; shift 2
    "$@" &
    pid=$!
    trap "kill $pid 2>/dev/null || true" EXIT
    for _ in $(seq 50); do
        xdotool search --name "item gallery" >/dev/null 2>&1 && break
        sleep 0.1
    done
    sleep 1
    if [ "$edit" = "--edit" ]; then
        # The edit switch sits in the title bar, left of the Reset button.
        xdotool mousemove 1010 28 click 1
        sleep 0.5
    fi
    import -window root "$output"
' gallery-screenshot "$output" "$edit" "${program[@]}"

colours=$(identify -format %k "$output")
if [ "$colours" -lt 100 ]; then
    echo "gallery-screenshot: $output has only $colours colours; the gallery did not show" >&2
    exit 1
fi
echo "$output"
