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
    # Bounded polls on what the screen shows, never fixed sleeps: under the
    # sanitizers on a busy machine the first frame can take many seconds.
    shown() { import -window root "$output" && [ "$(identify -format %k "$output")" -ge 100 ]; }
    for _ in $(seq 150); do shown && break; sleep 0.2; done
    if [ "$edit" = "--edit" ]; then
        cp "$output" "$output.before"
        # The edit switch sits in the title bar, left of the Reset button.
        xdotool mousemove --sync 1010 28 click 1
        changed() { import -window root "$output" && [ "$(compare -metric AE "$output" "$output.before" null: 2>&1 || true)" != 0 ]; }
        for _ in $(seq 150); do changed && break; sleep 0.2; done
        rm -f "$output.before"
    fi
' gallery-screenshot "$output" "$edit" "${program[@]}"

colours=$(identify -format %k "$output")
if [ "$colours" -lt 100 ]; then
    echo "gallery-screenshot: $output has only $colours colours; the gallery did not show" >&2
    exit 1
fi
echo "$output"
