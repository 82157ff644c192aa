#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   ./test.sh              normal build in build/
#   ./test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
set -euo pipefail
cd "$(dirname "$0")"

build_dir=build
cmake_args=()
for arg in "$@"; do
    case "$arg" in
        --sanitize) build_dir=build-asan; cmake_args+=(-DORVANE_SANITIZE=ON) ;;
        *) echo "unknown option: $arg" >&2; exit 2 ;;
    esac
done

./scripts/setup-deps.sh
cmake -S . -B "$build_dir" "${cmake_args[@]}"
cmake --build "$build_dir" -j"$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
