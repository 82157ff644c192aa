#!/usr/bin/env bash
# Writes a picture of every page of the window, in Chinese and in English,
# into docs/screenshots/ (PAGE-zh.png, PAGE-en.png). They are taken by the
# test that measures every text against its box (tst_text_fit), from the
# real documents rendered offscreen at 800 by 600.
#   scripts/make-screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target tst_text_fit
out="$PWD/docs/screenshots"
mkdir -p "$out"
ORVANE_SCREENSHOT_DIR="$out" ORVANE_SOURCE_DIR="$PWD" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
    "$build/tests/bin/tst_text_fit" -silent
ls "$out"
