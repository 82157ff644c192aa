#!/usr/bin/env bash
# Installs what is missing, builds and starts the tool.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup-deps.sh
cmake -S . -B build
cmake --build build -j"$(nproc)"
exec ./build/bin/orvanetools "$@"
