#!/usr/bin/env bash
# ./run.sh on a fresh clone builds what it starts (the window program, the
# simulator and what they need), not the tests, benchmarks, fuzz targets,
# manual pages or packages. Configures a fresh build directory, asks ninja
# for every command the build of run.sh's targets would run and looks at the
# programs and libraries among them.
#   run_builds_only_the_window.sh SOURCE_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

command -v ninja >/dev/null || { echo "ninja not installed: skipped"; exit 0; }
# The targets of run.sh's own build line.
build_line=$(grep -E '^cmake --build build' "$src/run.sh") || fail "no build line in run.sh"
targets=()
if [[ "$build_line" == *"--target "* ]]; then
    read -r -a targets <<<"${build_line#*--target }"
fi
cmake -S "$src" -B "$work/build" -G Ninja >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "configure"; }
# Every command the build of those targets runs (all of them without targets).
ninja -C "$work/build" -t commands "${targets[@]}" >"$work/plan.txt" || fail "ninja -t commands"

linked=$( (grep -oE ' -o [^ ]+' "$work/plan.txt" | awk '{print $2}' | grep -vE '\.o$'
           grep -oE ' qc [^ ]+\.a' "$work/plan.txt" | awk '{print $2}') | sort -u)
echo "$linked" | grep -qx 'bin/orvanetools' || fail "run.sh does not build the window: $(echo $linked)"
echo "$linked" | grep -qx 'bin/orvane-modsim' || fail "run.sh does not build the simulator: $(echo $linked)"
extra=$(echo "$linked" | grep -vxE 'bin/orvanetools|bin/orvane-modsim|src/liborvane_[a-z0-9_]+\.a' || true)
[ -z "$extra" ] || fail "run.sh builds more than it starts: $(echo $extra)"
! grep -qE 'help2man|cpack' "$work/plan.txt" || fail "run.sh builds manual pages or packages"
echo "run.sh builds: $(echo $linked)"
