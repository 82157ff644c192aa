#!/usr/bin/env bash
# Runs a Windows program under Wine in the prefix wine-prefix.sh brought up
# (ORVANE_WINEPREFIX), with its display, Wine's own diagnostics off and the
# program's exit status passed through.
#   wine-run.sh PROGRAM.exe [ARGUMENT...]
#       The program replaces this script, so a signal sent to this process
#       id reaches the program itself (SIGINT arrives at its console handler
#       as CTRL_C_EVENT).
#   wine-run.sh --qtest [--except FUNCTION,...] PROGRAM.exe [ARGUMENT...]
#       A Qt Test program: under Wine its report never reaches standard
#       output, so it is written to a file and printed from there. --except
#       leaves out test functions that check Linux's behaviour only.
set -euo pipefail
prefix=$(realpath -m "${ORVANE_WINEPREFIX:?ORVANE_WINEPREFIX names the prefix of wine-prefix.sh up}")
if [[ ! -f $prefix.run/display ]]; then
    echo "wine-run.sh: no Wine prefix is up at $prefix (wine-prefix.sh up $prefix)" >&2
    exit 125
fi
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export DISPLAY; DISPLAY=$(cat "$prefix.run/display")

if [[ ${1:-} != --qtest ]]; then
    exec wine "$@"
fi
shift
except=
if [[ ${1:-} == --except ]]; then
    except=$2
    shift 2
fi
program=$1
shift
if [[ -n $except ]]; then
    functions=()
    while read -r name; do
        name=${name%%(*}
        [[ -n $name && ,$except, != *,$name,* ]] && functions+=("$name")
    done < <(wine "$program" -functions | tr -d '\r')
    set -- "${functions[@]}" "$@"
fi
report=$(mktemp --tmpdir wine-qtest.XXXXXX)
trap 'rm -f "$report"' EXIT
status=0
wine "$program" "$@" -o "Z:${report//\//\\},txt" || status=$?
cat "$report"
exit "$status"
