#!/usr/bin/env bash
# The manual page of orvanetools-cli lists every command's options, every
# exit status and the files the tool uses.
#   manual_page.sh BUILD_DIR CLI
set -euo pipefail
build=$1
cli=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

# The page's text with roff's escapes for dashes and fonts taken out.
page=$(zcat "$build/packaging/man/orvanetools-cli.1.gz" | sed 's/\\-/-/g; s/\\f[BIRP]//g; s/^\.S[SH] "\(.*\)"$/\1/; s/^\.S[SH] //')
for command in $("$cli" --lang en --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\)  .*/\1/p'); do
    grep -qx "Options of $command:" <<<"$page" || fail "no options of $command"
    # Every option the command's help lists, in its own section.
    section=$(awk -v head="Options of $command:" '$0 == head { on = 1; next } on && /^(Options of .*:|EXIT STATUS)$/ { on = 0 } on' <<<"$page")
    for option in $("$cli" --lang en "$command" --help | sed -n 's/^  \(-[a-zA-Z], \)\{0,1\}\(--[a-z][a-z-]*\).*/\2/p'); do
        grep -qe "$option" <<<"$section" || fail "$command: $option missing"
    done
done
for status in 0 1 9 10 11 12 13 14 15 64; do
    grep -qx "$status" <<<"$page" || fail "exit status $status missing"
done
grep -q 'service.jsonl' <<<"$page" || fail "the service log is not named"
grep -q 'model_list.json' <<<"$page" || fail "the model list is not named"
echo "manual page ok"
