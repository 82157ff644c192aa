#!/usr/bin/env bash
# The bash completion of orvanetools-cli offers what the program itself lists:
# commands, a command's options, zh/en after --lang, config's actions and
# only .bin files (and directories) for update.
#   completion.sh SOURCE_DIR CLI
set -euo pipefail
source_dir=$1
cli=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# shellcheck source=/dev/null
source "$source_dir/packaging/completion/orvanetools-cli"
complete_line() { # words of the line; the last one is being completed
    COMP_WORDS=("$cli" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _orvanetools_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
expect() { # EXPECTED WORDS...
    local expected=$1
    shift
    local got
    got=$(complete_line "$@")
    [ "$got" = "$expected" ] || fail "completing '$*': got '$got', want '$expected'"
}

commands=$(complete_line "")
for command in identify update status config restart calibrate; do
    [[ " $commands" == *" $command "* ]] || fail "command $command not offered: $commands"
done
expect "identify " id
expect "--force " update --fo
expect "--port " identify --po
expect "en " --lang e
expect "restore " config re
expect "--json " status --port /dev/null --js

mkdir "$work/images"
touch "$work/a.bin" "$work/b.txt"
cd "$work"
expect "a.bin images " update --port /dev/null ""
echo "completion ok"
