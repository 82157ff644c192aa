#!/usr/bin/env bash
# Renders the gallery's sample pictures: every art/gallery/**/*.svg becomes
# resource/gallery/**/*.png at the size its SVG declares. Needs rsvg-convert
# (Debian package librsvg2-bin). The PNGs are committed; run this after
# changing a drawing.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v rsvg-convert >/dev/null; then
    echo "make-gallery-art: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2
    exit 1
fi

src=art/gallery
out=resource/gallery
find "$src" -name '*.svg' -print0 | sort -z | while IFS= read -r -d '' svg; do
    png="$out/${svg#"$src"/}"
    png="${png%.svg}.png"
    mkdir -p "$(dirname "$png")"
    rsvg-convert --format=png --output="$png" "$svg"
    echo "$png"
done
