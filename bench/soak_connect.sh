#!/usr/bin/env bash
# Builds and runs the connect soak: 1000 connect and disconnect cycles, then
# 100 cycles through every function page while connected, against
# orvane-modsim in one process (offscreen). Extra arguments go to the program,
# for example --cycles 500.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j"${BUILD_JOBS:-$(nproc)}" --target soak_connect orvane-modsim
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software ORVANE_BIN_DIR="$PWD/build/bin" \
    QT_LOGGING_RULES="default.debug=false" ./build/bin/soak_connect "$@"
