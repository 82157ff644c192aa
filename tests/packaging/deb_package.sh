#!/usr/bin/env bash
# Builds both Debian packages from the build directory with CPack, unpacks
# them into a temporary root with dpkg -x and checks what lands where, and
# that lintian finds no error in them.
#   deb_package.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

version=$("$build/bin/orvanetools-cli" --version | cut -d' ' -f2)
arch=$(dpkg --print-architecture)
(
    cd "$build"
    cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1
    cpack -G DEB -B "$work/out" --config CPackSimConfig.cmake >>"$work/cpack.log" 2>&1
) || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
main="$work/out/orvanetools_${version}_$arch.deb"
sim="$work/out/orvanetools-sim_${version}_$arch.deb"
[ -f "$main" ] || fail "no $(basename "$main"): $(ls "$work/out")"
[ -f "$sim" ] || fail "no $(basename "$sim")"

root="$work/root"
dpkg -x "$main" "$root"
for file in opt/orvanetools/bin/orvanetools opt/orvanetools/bin/orvanetools-cli; do
    [ -x "$root/$file" ] || fail "no program $file"
done
[ -f "$root/opt/orvanetools/bin/resource/logo.png" ] || fail "no resource/ beside the program"
[ "$(readlink "$root/usr/bin/orvanetools")" = /opt/orvanetools/bin/orvanetools ] || fail "no /usr/bin/orvanetools link"
[ "$(readlink "$root/usr/bin/orvanetools-cli")" = /opt/orvanetools/bin/orvanetools-cli ] || fail "no /usr/bin/orvanetools-cli link"
[ ! -e "$root/opt/orvanetools/bin/orvane-modsim" ] || fail "the simulator is in the main package"
for file in usr/share/applications/org.orvane.OrvaneTools.desktop \
    usr/share/metainfo/org.orvane.OrvaneTools.metainfo.xml \
    usr/share/icons/hicolor/48x48/apps/org.orvane.OrvaneTools.png \
    usr/share/icons/hicolor/128x128/apps/org.orvane.OrvaneTools.png \
    usr/share/icons/hicolor/256x256/apps/org.orvane.OrvaneTools.png \
    usr/share/icons/hicolor/scalable/apps/org.orvane.OrvaneTools.svg \
    usr/share/man/man1/orvanetools.1.gz usr/share/man/man1/orvanetools-cli.1.gz \
    usr/share/bash-completion/completions/orvanetools-cli \
    usr/share/doc/orvanetools/copyright usr/share/doc/orvanetools/changelog.gz; do
    [ -f "$root/$file" ] || fail "no $file in the package"
done
zcat "$root/usr/share/man/man1/orvanetools-cli.1.gz" | grep -q '^\.SH "EXIT STATUS"' \
    || fail "the manual page orvanetools-cli(1) lacks its written part"
# The packaged program runs from its place and knows its version.
[ "$("$root/opt/orvanetools/bin/orvanetools-cli" --version)" = "orvanetools-cli $version" ] || fail "packaged program's version"
depends=$(dpkg-deb -f "$main" Depends)
for needed in libqt5quick5 libqt5serialport5 libudev1 qml-module-qtquick2; do
    [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
"$(dirname "$0")/qml_depends.sh" "$(dirname "$0")/../.." "$main" >/dev/null

sim_root="$work/sim"
dpkg -x "$sim" "$sim_root"
[ -x "$sim_root/opt/orvanetools/bin/orvane-modsim" ] || fail "no simulator in orvanetools-sim"
[ -f "$sim_root/usr/share/man/man1/orvane-modsim.1.gz" ] || fail "no manual page orvane-modsim(1)"
[ "$(readlink "$sim_root/usr/bin/orvane-modsim")" = /opt/orvanetools/bin/orvane-modsim ] || fail "no /usr/bin/orvane-modsim link"
[ ! -e "$sim_root/usr/share/applications" ] || fail "the simulator package carries the desktop entry"

# Installed, started once, purged: nothing of the package is left, not even
# the marker the window writes beside itself. dpkg works on a private root
# and runs the scripts there without chroot (they honour DPKG_ROOT).
inst="$work/installed"
mkdir -p "$inst/var/lib/dpkg/updates" "$inst/var/lib/dpkg/info"
touch "$inst/var/lib/dpkg/status"
dpkg_here() {
    dpkg --instdir="$inst" --admindir="$inst/var/lib/dpkg" --force-script-chrootless --force-depends \
        --force-not-root --log=/dev/null "$@" >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg $*"; }
}
dpkg_here -i "$main"
window="$inst/opt/orvanetools/bin/orvanetools"
[ -x "$window" ] || fail "dpkg -i did not install the window program"
mkdir -m 700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$window" >"$work/window.log" 2>&1 &
window_pid=$!
for _ in $(seq 100); do
    [ -f "$inst/opt/orvanetools/bin/appname" ] && break
    kill -0 "$window_pid" 2>/dev/null || break
    sleep 0.1
done
kill "$window_pid" 2>/dev/null || true
wait "$window_pid" 2>/dev/null || true
[ -f "$inst/opt/orvanetools/bin/appname" ] || { cat "$work/window.log" >&2; fail "the installed window wrote no marker"; }
dpkg_here -P orvanetools
[ ! -e "$inst/opt/orvanetools" ] || fail "purge left $(cd "$inst" && find opt/orvanetools | tr '\n' ' ')"

lintian --fail-on error "$main" "$sim" >"$work/lintian.txt" 2>&1 || { cat "$work/lintian.txt" >&2; fail "lintian found errors"; }
! grep -q '^E:' "$work/lintian.txt" || { cat "$work/lintian.txt" >&2; fail "lintian found errors"; }
echo "packages ok"
