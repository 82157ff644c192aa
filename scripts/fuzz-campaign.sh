#!/usr/bin/env bash
# A fuzzing campaign: every target at once, one process each, for HOURS
# (a fraction such as 0.25 is fine).
#   scripts/fuzz-campaign.sh [--parallel N] [--workers T=N,...] HOURS [TARGET...]
#
#   --parallel N        run at most N targets at a time (default: all); the
#                       campaign then takes longer, each target still gets HOURS
#   --workers T=N,...   run N processes of target T side by side (default 1),
#                       e.g. --workers fuzz_engine=3,fuzz_frame=2; they share
#                       the target's new inputs, and their executions add up
#   TARGET...           only these targets (default: every target)
#
# FUZZ_ASAN=0 runs the targets built without AddressSanitizer (1.5 to 3.6
# times as many executions; memory errors are seen only when they crash);
# their lines say "(no ASan)" after the commit.
#
# Each target starts from its committed corpus tests/fuzz/corpus/<name> and
# writes new inputs to fuzz-campaign/<name>/new. A crash, leak or timeout
# does not end the target's share: the input is kept in fuzz-campaign/<name>/
# and the target starts again for the time left. At the end the fewest new
# inputs that bring coverage the committed corpus tests/fuzz/corpus/<name>
# lacks are added to it (-merge=1, hit counts left out), and a
# line per target is added to docs/fuzzing.md: date, commit, executions,
# cumulative executions over all recorded campaigns, coverage before and
# after, crashes. A crash input belongs in the matching unit test as a
# regression case.
set -euo pipefail
cd "$(dirname "$0")/.."

parallel=0
workers=
while [ $# -gt 1 ]; do
    case "$1" in
        --parallel) parallel=$2; shift 2 ;;
        --workers) workers=,$2,; shift 2 ;;
        *) break ;;
    esac
done
hours=${1:?usage: scripts/fuzz-campaign.sh [--parallel N] [--workers T=N,...] HOURS [TARGET...]}
shift
seconds=$(awk -v h="$hours" 'BEGIN { s = int(h * 3600); print (s < 1 ? 1 : s) }')

source scripts/fuzz-common.sh
# The commit the targets are built from (a later commit during the run does not count).
commit=$(git rev-parse --short HEAD)$(git diff --quiet HEAD -- src tests/fuzz || echo +changes)
[ "$fuzz_dir" = build-fuzz ] || commit="$commit (no ASan)"
fuzz_build "${FUZZ_BUILD_JOBS:-$(nproc)}"
targets=${*:-$(fuzz_targets)}
[ "$parallel" -gt 0 ] 2>/dev/null || parallel=$(echo "$targets" | wc -w)
work=fuzz-campaign
log=docs/fuzzing.md

# The number of processes for target $1 (--workers).
worker_count() {
    local n
    n=$(echo "$workers" | sed -n "s/.*,$1=\([0-9]*\),.*/\1/p")
    echo "${n:-1}"
}

# Runs one process of target $1 until its share of time is used up, starting
# again after each failing input; writes its totals to $work/<name>/totals.$2.
run_worker() {
    local t=$1 w=$2 dir=$work/$1 corpus=tests/fuzz/corpus/${1#fuzz_}
    local deadline=$((SECONDS + seconds)) round=0 executions=0 cov_before= cov_after= log
    while [ $((deadline - SECONDS)) -gt 0 ]; do
        round=$((round + 1))
        log=$dir/run$w.$round.log
        ./"$fuzz_dir"/fuzz/"$t" -max_total_time=$((deadline - SECONDS)) -timeout=20 -max_len=$(fuzz_max_len "$t") \
            -len_control=100 -print_final_stats=1 -artifact_prefix="$dir/" \
            "$dir/new" "$corpus" >"$log" 2>&1 || true
        executions=$((executions + $(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1 | grep . || echo 0)))
        [ -n "$cov_before" ] || cov_before=$(sed -n 's/.*INITED cov: \([0-9]*\).*/\1/p' "$log" | head -1)
        cov_after=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    done
    echo "$executions ${cov_before:-0} ${cov_after:-0}" >"$dir/totals.$w"
}

# Runs target $1's processes and writes the totals to $work/<name>/totals:
# executions summed, coverage the lowest at the start and the highest at the end.
run_target() {
    local t=$1 dir=$work/$1 w
    mkdir -p "$dir/new" "tests/fuzz/corpus/${1#fuzz_}"
    for w in $(seq "$(worker_count "$t")"); do
        run_worker "$t" "$w" &
    done
    wait
    local crashes
    crashes=$(find "$dir" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
    awk -v c="$crashes" '{ n += $1; if (NR == 1 || $2 < b) b = $2; if ($3 > a) a = $3 }
        END { print n, b, a, c }' "$dir"/totals.*  >"$dir/totals"
}

# Adds to the committed corpus the fewest new inputs that bring coverage it
# lacks. Hit counts are left out of the merge (-use_counters=0): merged by
# every hit-count combination a corpus grows several times over and every
# later run gets dearer, for paths it already takes.
merge_corpus() {
    local t=$1 dir=$work/$1 corpus=tests/fuzz/corpus/${1#fuzz_}
    ./"$fuzz_dir"/fuzz/"$t" -merge=1 -use_counters=0 -max_len=$(fuzz_max_len "$t") \
        "$corpus" "$dir/new" >"$dir/merge.log" 2>&1
}

cumulative() {
    local t=$1 executions=$2
    awk -F'|' -v t="$t" -v n="$executions" \
        '$3 ~ "^ *" t " *$" { gsub(/ /, "", $5); sum += $5 } END { printf "%d", sum + n }' "$log"
}

append_line() {
    local t=$1 executions cov_before cov_after crashes
    read -r executions cov_before cov_after crashes <"$work/$t/totals"
    [ -f "$log" ] || { echo "fuzz-campaign: $log is missing its table" >&2; exit 1; }
    printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$(date -u +%Y-%m-%dT%H:%MZ)" "$t" \
        "$commit" "$executions" "$(cumulative "$t" "$executions")" "$seconds" \
        "$cov_before → $cov_after" "$crashes" >>"$log"
}

rm -rf "$work" && mkdir -p "$work"
running=0
for t in $targets; do
    if [ "$running" -ge "$parallel" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    echo "== $t for ${seconds}s"
    run_target "$t" &
    running=$((running + 1))
done
wait

status=0
for t in $targets; do
    merge_corpus "$t"
    append_line "$t"
    read -r executions cov_before cov_after crashes <"$work/$t/totals"
    echo "$t: $executions executions, coverage $cov_before → $cov_after, $crashes failing inputs"
    [ "$crashes" = 0 ] || { echo "$t: failing inputs kept in $work/$t/" >&2; status=1; }
done
exit $status
