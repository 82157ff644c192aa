#!/usr/bin/env bash
# The desktop entries (as installed with cmake and as packaged) and the
# AppStream metadata pass the freedesktop and AppStream validators, and they
# agree on the desktop id and the icon.
#   desktop_metadata.sh BUILD_DIR
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
id=org.orvane.OrvaneTools

DESTDIR="$stage" cmake --install "$build" --prefix /usr/local --component entry >/dev/null
for entry in "$stage/usr/local/share/applications/$id.desktop" "$build/packaging/deb/$id.desktop"; do
    [ -f "$entry" ] || fail "no desktop entry $entry"
    out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    [ "$(sed -n 's/^Icon=//p' "$entry")" = "$id" ] || fail "$entry names the icon $(sed -n 's/^Icon=//p' "$entry")"
    grep -q '^Name\[zh_CN\]=' "$entry" || fail "$entry has no Chinese name"
done
grep -qx 'Exec="/opt/orvanetools/bin/orvanetools"' "$build/packaging/deb/$id.desktop" \
    || fail "the packaged entry runs $(grep ^Exec "$build/packaging/deb/$id.desktop")"

metainfo="$build/packaging/$id.metainfo.xml"
out=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) || fail "appstreamcli: $out"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metadata names another desktop id"
grep -q '<screenshot type="default">' "$metainfo" || fail "no screenshot in the metadata"
version=$("$build/bin/orvanetools-cli" --version | cut -d' ' -f2)
grep -q "<release version=\"$version\"" "$metainfo" || fail "no release $version in the metadata"
echo "desktop entry and metadata valid"
