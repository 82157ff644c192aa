#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]    (default 60)
# Each target starts from its committed seed corpus in tests/fuzz/corpus/<name>;
# new inputs go to fuzz-out/<name>. A crash stops the script with a non-zero status
# and leaves the crashing input in fuzz-out/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

./scripts/setup-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DORVANE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=$(sed -n 's/^orvane_add_fuzzer(\([a-z_0-9]*\).*/\1/p' tests/fuzz/CMakeLists.txt)
cmake --build build-fuzz -j"$(nproc)" --target $targets

export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1
for t in $targets; do
    corpus=tests/fuzz/corpus/${t#fuzz_}
    out=fuzz-out/$t
    mkdir -p "$out" "$corpus"
    echo "== $t for ${seconds}s"
    ./build-fuzz/fuzz/"$t" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/" \
        "$out" "$corpus" 2>&1 | grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|==|SUMMARY)|ERROR' || true
    if ls "$out"/crash-* "$out"/leak-* "$out"/timeout-* >/dev/null 2>&1; then
        echo "$t: failing input kept in $out" >&2
        exit 1
    fi
done
