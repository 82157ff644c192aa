#!/bin/bash
# Builds each layer probe and checks that it stops at its include, or builds.
# Usage: wrong_include.sh BUILD_DIR GENERATOR TARGET|HEADER|fails-or-builds...
# A failing probe must fail for the one reason under test: its header is not
# found. Any other error (a broken tree, a busy build) fails the test.
set -u
build=$1
generator=$2
shift 2
failed=0

# A probe is only compiled, never linked: the Makefile generator's "/fast"
# rule compiles it without first bringing its libraries up to date.
suffix=
[ "$generator" = "Unix Makefiles" ] && suffix=/fast

for row in "$@"; do
    IFS='|' read -r target header expectation <<<"$row"
    output=$(cmake --build "$build" --target "$target$suffix" 2>&1)
    status=$?
    missing=$(grep -F "fatal error: $header: No such file or directory" <<<"$output")
    case "$expectation" in
        fails)
            if [ "$status" -ne 0 ] && [ -n "$missing" ]; then
                echo "ok: $target stops at $header"
                echo "    $missing"
            else
                echo "FAIL: $target was to stop at $header (status $status)"
                echo "$output" | tail -n 20
                failed=1
            fi ;;
        builds)
            if [ "$status" -eq 0 ]; then
                echo "ok: $target builds with $header"
            else
                echo "FAIL: $target was to build with $header"
                echo "$output" | tail -n 20
                failed=1
            fi ;;
        *)
            echo "FAIL: unknown expectation '$expectation' for $target"
            failed=1 ;;
    esac
done
exit $failed
