#!/usr/bin/env bash
# The Windows step of the checks: cross-builds everything for Windows
# (scripts/build-windows.sh, Qt from ../shared/windows/), then runs the
# Windows tests under Wine (label "windows"): the unit tests built for
# Windows, and the Windows command line driven against the Linux build's
# orvane-modsim through COM ports and ser2net. They need the Linux build in
# build/ (./test.sh makes it); its simulator and the command line's driver
# are brought up to date here. One Wine prefix serves the whole run.
#   scripts/test-windows.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}

[[ -f build/CMakeCache.txt ]] || cmake -S . -B build
cmake --build build -j"$jobs" --target orvane-modsim tst_cli_target bench_make_image
scripts/build-windows.sh "$jobs"
# The tests mostly wait on Wine and the simulated lines: twice as many as
# there are cores keep both busy.
ctest --test-dir build-windows -L windows --output-on-failure -j"$((jobs * 2))"
