#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]    (default 60)
#   scripts/fuzz.sh --seed                  rewrite the committed seed corpora
#
# Each target starts from its committed seed corpus in tests/fuzz/corpus/<name>
# (made from a real conversation with orvane-modsim by tests/fuzz/make_corpus.cpp);
# new inputs go to fuzz-out/<name>. An input that crashes, leaks, trips an
# expectation of the target or takes longer than 20 s stops the script with a
# non-zero status and stays in fuzz-out/<name>/ as crash-*, leak-* or timeout-*.
# At the end a line per target gives its executions.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
seed=0
case "${1:-}" in
    --seed) seed=1 ;;
    '') ;;
    *) seconds=$1 ;;
esac

source scripts/fuzz-common.sh
fuzz_build "${FUZZ_BUILD_JOBS:-$(nproc)}"
targets=$(fuzz_targets)

if [ "$seed" = 1 ]; then
    rm -rf tests/fuzz/corpus.new
    ORVANE_BIN_DIR=$PWD/build-fuzz/bin ./build-fuzz/fuzz/make_corpus tests/fuzz/corpus.new >/dev/null 2>&1 \
        || { echo "make_corpus failed" >&2; exit 1; }
    # Hand-made seeds of the frame target stay; the rest is replaced.
    for dir in tests/fuzz/corpus.new/*; do
        name=$(basename "$dir")
        mkdir -p "tests/fuzz/corpus/$name"
        [ "$name" = frame ] || rm -f "tests/fuzz/corpus/$name"/*
        cp "$dir"/* "tests/fuzz/corpus/$name/"
    done
    rm -rf tests/fuzz/corpus.new
    echo "seed corpora written to tests/fuzz/corpus/"
    exit 0
fi

summary=()
for t in $targets; do
    corpus=tests/fuzz/corpus/${t#fuzz_}
    out=fuzz-out/$t
    mkdir -p "$out" "$corpus"
    echo "== $t for ${seconds}s"
    status=0
    ./build-fuzz/fuzz/"$t" -max_total_time="$seconds" -timeout=20 -max_len=$(fuzz_max_len "$t") -print_final_stats=1 \
        -artifact_prefix="$out/" "$out" "$corpus" >"$out/log.txt" 2>&1 || status=$?
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|ERROR|SUMMARY|expectation' "$out/log.txt" || true
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log.txt")
    if [ "$status" != 0 ] || ls "$out"/crash-* "$out"/leak-* "$out"/timeout-* >/dev/null 2>&1; then
        echo "$t: failing input kept in $out (log: $out/log.txt)" >&2
        exit 1
    fi
    summary+=("$t: ${executions:-0} executions in ${seconds} s, no crash")
done
printf '%s\n' "${summary[@]}"
