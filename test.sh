#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   ./test.sh              normal build in build/
#   ./test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   ./test.sh --tsan       ThreadSanitizer build in build-tsan/, running the tests of the
#                          engine, the update procedure and the serial link (label "threads")
set -euo pipefail
cd "$(dirname "$0")"

build_dir=build
cmake_args=()
# Benchmarks (label "bench") measure; they are run on their own, see README.
ctest_args=(-LE bench)
for arg in "$@"; do
    case "$arg" in
        --sanitize) build_dir=build-asan; cmake_args+=(-DORVANE_SANITIZE=ON) ;;
        --tsan) build_dir=build-tsan; cmake_args+=(-DORVANE_TSAN=ON); ctest_args+=(-L threads) ;;
        *) echo "unknown option: $arg" >&2; exit 2 ;;
    esac
done

./scripts/setup-deps.sh
cmake -S . -B "$build_dir" "${cmake_args[@]}"
cmake --build "$build_dir" -j"$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" "${ctest_args[@]}"
