#!/usr/bin/env bash
# Installs the build into a private staging directory and checks what lands
# where: the program with resource/ beside it, the desktop entry pointing at
# the installed program and icon.
#   install_layout.sh BUILD_DIR
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
prefix="/opt/Orvane Tools"
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
root="$stage$prefix"
[ -x "$root/bin/orvanetools" ] || fail "no program"
[ -f "$root/bin/resource/logo.png" ] || fail "no logo beside the program"
ls "$root"/bin/resource/product/*.png >/dev/null 2>&1 || fail "no product pictures"
entry="$root/share/applications/orvanetools.desktop"
[ -f "$entry" ] || fail "no desktop entry"
grep -qx "Exec=\"$prefix/bin/orvanetools\"" "$entry" || fail "desktop entry runs $(grep ^Exec "$entry")"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$stage$icon" ] || fail "desktop entry names a missing icon $icon"
echo "install layout ok"
