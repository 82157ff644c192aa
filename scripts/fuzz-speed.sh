#!/usr/bin/env bash
# Measures the executions a second of each fuzz target, one process each,
# the sanitizer build as built by scripts/fuzz.sh (FUZZ_ASAN=0: the build
# without AddressSanitizer, see scripts/fuzz-common.sh).
#   scripts/fuzz-speed.sh [SECONDS] [TARGET...]     (default 30 s, every target)
#
# The measuring setting (docs/fuzzing.md): a copy of the committed corpus,
# the target's own -max_len (scripts/fuzz-common.sh), libFuzzer's default
# length control, -seed=1, pinned to the cores in FUZZ_CPUS (default 5) one
# after the other. Each line gives the wall-clock rate, the rate per second of
# CPU time the process got (on a shared machine the fairer figure) and the
# load average at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
source scripts/fuzz-common.sh
targets=${*:-$(fuzz_targets)}
cpus=${FUZZ_CPUS:-5}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for t in $targets; do
    rm -rf "$scratch/corpus" && cp -r "tests/fuzz/corpus/${t#fuzz_}" "$scratch/corpus"
    /usr/bin/time -f '%U %S' -o "$scratch/time" taskset -c "$cpus" ./"$fuzz_dir"/fuzz/"$t" -seed=1 \
        -max_total_time="$seconds" -max_len="$(fuzz_max_len "$t")" -print_final_stats=1 \
        -artifact_prefix="$scratch/" "$scratch/corpus" >"$scratch/log" 2>&1 || { tail -5 "$scratch/log"; exit 1; }
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/log")
    cpu=$(awk '{ print $1 + $2 }' "$scratch/time")
    awk -v t="$t" -v r="$runs" -v s="$seconds" -v c="$cpu" -v l="$(cut -d' ' -f1 /proc/loadavg)" \
        'BEGIN { printf "%-12s %8.0f/s  %8.0f/s of CPU  load %s\n", t, r / s, r / c, l }'
done
