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

# For every command: the options offered are all accepted by it (one run
# with every one of them, a value given to those that take one), and an
# option its help text only mentions (as --force in an exit status's note)
# is refused, and is not offered.
accepts() { # COMMAND OPTION: the parser takes it, as a flag or with a value
    "$cli" --lang en "$1" --help "$2" >/dev/null 2>&1 || "$cli" --lang en "$1" --help "$2=x" >/dev/null 2>&1
}
for command in $(printf '%s\n' $commands | grep -v '^-'); do
    help=$("$cli" --lang en "$command" --help)
    offered=" $(complete_line "$command" --)"
    words=()
    for option in $offered; do
        if grep -qE "^  (-[a-zA-Z], )?$option <" <<<"$help"; then words+=("$option=x"); else words+=("$option"); fi
    done
    "$cli" --lang en "$command" --help "${words[@]}" >/dev/null 2>&1 || fail "$command refuses one of: $offered"
    for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
        [[ $offered == *" $option "* ]] && continue
        ! accepts "$command" "$option" || fail "$command: $option accepted but not offered"
    done
done
expect " " status --fo
expect "--dry-run " restart --dr

mkdir "$work/images"
touch "$work/a.bin" "$work/b.txt"
cd "$work"
expect "a.bin images " update --port /dev/null ""
echo "completion ok"
