#!/usr/bin/env bash
# Builds the Debian packages orvanetools_<version>_<arch>.deb (window program,
# command line, desktop files, manual pages, completion) and
# orvanetools-sim_<version>_<arch>.deb (the simulated module) with CPack, then
# checks them with lintian.
#   scripts/make-deb.sh [BUILD_DIR]      (default build-deb/; packages land there)
# JOBS=N limits the parallel build (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}

scripts/setup-deps.sh
# Only the programs and their manual pages are built: the packages hold nothing else.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target orvanetools orvanetools-cli orvane-modsim manpages
(
    cd "$build"
    rm -f ./*.deb
    cpack -G DEB
    cpack -G DEB --config CPackSimConfig.cmake
)
# Errors fail the build; warnings and notes are shown.
lintian --fail-on error "$build"/orvanetools_*.deb "$build"/orvanetools-sim_*.deb
ls -1 "$build"/*.deb
