#!/usr/bin/env bash
# Installs the build into a private staging directory and checks what lands
# where: the programs with resource/ beside them, the desktop entry pointing at
# the installed program and naming the theme icon, the icons, the AppStream
# metadata, the manual pages and the completion.
#   install_layout.sh BUILD_DIR MANPAGES   (MANPAGES: ON when the build makes them)
set -euo pipefail
build=$1
manpages=${2:-ON}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
prefix="/opt/Orvane Tools"
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
root="$stage$prefix"
[ -x "$root/bin/orvanetools" ] || fail "no program"
[ -f "$root/bin/resource/logo.png" ] || fail "no logo beside the program"
ls "$root"/bin/resource/product/*.png >/dev/null 2>&1 || fail "no product pictures"
entry="$root/share/applications/org.orvane.OrvaneTools.desktop"
[ -f "$entry" ] || fail "no desktop entry"
grep -qx "Exec=\"$prefix/bin/orvanetools\"" "$entry" || fail "desktop entry runs $(grep ^Exec "$entry")"
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 48x48 128x128 256x256; do
    [ -f "$root/share/icons/hicolor/$size/apps/$icon.png" ] || fail "no $size icon named $icon"
done
[ -f "$root/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon named $icon"
[ -f "$root/share/metainfo/org.orvane.OrvaneTools.metainfo.xml" ] || fail "no AppStream metadata"
[ -f "$root/share/bash-completion/completions/orvanetools-cli" ] || fail "no bash completion"
if [ "$manpages" = ON ]; then
    for page in orvanetools orvanetools-cli orvane-modsim; do
        [ -f "$root/share/man/man1/$page.1.gz" ] || fail "no manual page $page(1)"
    done
fi
[ ! -e "$root/../../usr/bin/orvanetools" ] || fail "the packages' links were installed"
echo "install layout ok"
