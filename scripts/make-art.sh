#!/usr/bin/env bash
# Renders the artwork under art/ into the PNG files the program uses. The PNGs
# are committed; run this by hand after changing an SVG. Needs rsvg-convert
# (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."

render() { # source.svg target.png width height
    mkdir -p "$(dirname "$2")"
    rsvg-convert --width "$3" --height "$4" --output "$2" "$1"
    echo "$2"
}

for icon in update param devsta calibration; do
    render "art/$icon.svg" "src/qml/res/$icon.png" 130 130
done
render art/return.svg src/qml/res/return.png 80 80
render art/logo.svg src/qml/res/logo.png 340 108
render art/logo.svg resource/logo.png 340 108
# The program icon in the hicolor theme's sizes, named by the desktop id.
icons=packaging/icons/hicolor
for size in 48 128 256; do
    render art/app-icon.svg "$icons/${size}x$size/apps/org.orvane.OrvaneTools.png" "$size" "$size"
done
mkdir -p "$icons/scalable/apps"
cp art/app-icon.svg "$icons/scalable/apps/org.orvane.OrvaneTools.svg"
for product in art/product/*.svg; do
    render "$product" "resource/product/$(basename "${product%.svg}").png" 320 480
done
