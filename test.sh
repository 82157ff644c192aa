#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   ./test.sh              normal build in build/
#   ./test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#                          (every test but the include rules between the folders)
#   ./test.sh --tsan       ThreadSanitizer build in build-tsan/, running the tests of the
#                          engine, the update procedure and the serial link (label "threads")
set -euo pipefail
cd "$(dirname "$0")"

build_dir=build
cmake_args=()
# Benchmarks (label "bench") measure; they are run on their own, see README.
ctest_args=(-LE bench)
build_args=()
sanitizer=
for arg in "$@"; do
    case "$arg" in
        # The include rules between the folders are the same in every
        # build; the plain suite checks them.
        --sanitize) build_dir=build-asan; cmake_args+=(-DORVANE_SANITIZE=ON); sanitizer=address
                    ctest_args=(-LE 'bench|build_rules') ;;
        # Only the threaded tests and the simulated module they start are
        # built (tests_threads), not the whole tree.
        --tsan) build_dir=build-tsan; cmake_args+=(-DORVANE_TSAN=ON); ctest_args+=(-L threads); sanitizer=thread
                build_args=(--target tests_threads) ;;
        *) echo "unknown option: $arg" >&2; exit 2 ;;
    esac
done

./scripts/setup-deps.sh

# Sanitizer reports fail the test that caused them, also in the programs the
# tests start (the simulated module, the window program). The suppression
# files name only faults inside system libraries, each with its reason.
supp=$PWD/tests/sanitizers
case "$sanitizer" in
    address)
        # Full stacks, so that the suppressions can name the Qt frames that own a leak.
        export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:detect_stack_use_after_return=1
        export LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0
        export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
        ;;
    thread)
        export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp
        ;;
esac
# The tests mostly wait (for pseudo-terminals, servers, timers, frames): a
# running test of the plain suite kept about 8 % of a core busy, so one test
# per core leaves the machine idle and the suite takes the sum of its tests'
# waits divided by the core count. Four per core, and no fewer than twelve,
# bring it down to its longest test on two cores as well; the few tests that
# keep a core busy ask for four slots (PROCESSORS).
cores=$(nproc)
test_jobs=$((cores * 4))
if [ "$test_jobs" -lt 12 ]; then test_jobs=12; fi
cmake -S . -B "$build_dir" "${cmake_args[@]}"
cmake --build "$build_dir" -j"$cores" "${build_args[@]}"
ctest --test-dir "$build_dir" --output-on-failure -j"$test_jobs" "${ctest_args[@]}"
