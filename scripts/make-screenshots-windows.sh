#!/usr/bin/env bash
# Writes a picture of every page of the window for Windows, in Chinese and in
# English, into docs/screenshots/windows/ (PAGE-zh.png, PAGE-en.png), as
# scripts/make-screenshots.sh does for Linux: taken by the test that measures
# every text against its box (tst_text_fit, built for Windows), run under
# Wine beside the programs as the installer holds them (their DLLs, QML
# modules and qt.conf), at 800 by 600.
#   scripts/make-screenshots-windows.sh [WINDOWS_BUILD_DIR]   (after scripts/build-windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build-windows}")
cmake --build "$build" -j"$(nproc)" --target tst_text_fit_windows
out="$PWD/docs/screenshots/windows"
mkdir -p "$out"
work=$(mktemp -d)
export ORVANE_WINEPREFIX=$work/prefix
trap 'tests/windows/wine-prefix.sh down "$ORVANE_WINEPREFIX"; rm -rf "$work"' EXIT
tests/windows/wine-prefix.sh up "$ORVANE_WINEPREFIX"
# The installed programs' folder, with the test and Qt's test library beside them.
mkdir "$work/program"
cp -rs "$build/installer/OrvaneTools/." "$work/program/"
cp "$build/tests/bin/tst_text_fit_windows.exe" "$build/tests/bin/Qt5Test.dll" "$work/program/"
windows_path() { echo "Z:${1//\//\\}"; }
# The texts that do not fit are the test's warnings.
ORVANE_SCREENSHOT_DIR=$(windows_path "$out") ORVANE_SOURCE_DIR=$(windows_path "$PWD") \
    tests/windows/wine-run.sh --qtest "$work/program/tst_text_fit_windows.exe" | grep -E "^(FAIL|QWARN|Totals)" || true
ls "$out"
