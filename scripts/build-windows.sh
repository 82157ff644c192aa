#!/usr/bin/env bash
# Builds OrvaneTools for Windows x86-64 into build-windows/: the libraries,
# orvanetools-cli.exe, orvanetools.exe and the Windows unit tests, each with
# the DLLs it needs beside it (build-windows/bin, build-windows/tests/bin),
# and the installer build-windows/OrvaneTools-<version>-x64.msi
# (scripts/make-windows-installer.sh).
# Installs what is missing (MinGW-w64 with posix threads, Wine, Xvfb) with
# apt-get. Qt 5.15.8 for Windows comes from ../shared/windows/ when it is
# there (its sha256 checked), else it is built from Debian's source packages
# by scripts/build-qt-windows.sh. Usage: scripts/build-windows.sh [JOBS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-8}
build=$root/build-windows
qt_name=qt-5.15.8-mingw-w64-x86_64
qt_sha256=e0ee0310b589f339a56c35dd4939047386feecc77d02acd658ab07395e95c29c
# Unpacked once per machine, outside the build tree, so a clean build keeps it.
cache=${ORVANE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvanetools-windows}

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
          binutils-mingw-w64-x86-64 wine wine64 xvfb xauth xz-utils cmake make
          qttools5-dev-tools qttools5-dev qtbase5-dev-tools wixl qttranslations5-l10n
          # the CJK font the Wine tests and pictures draw with (Wine has no 微软雅黑)
          fonts-wqy-microhei)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=; [ "$(id -u)" -eq 0 ] || sudo=sudo
    echo "build-windows: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

qt=$cache/$qt_name
if [ ! -f "$qt/.unpacked" ]; then
    archive=$root/../shared/windows/$qt_name.tar.xz
    mkdir -p "$cache"
    if [ -f "$archive" ]; then
        echo "$qt_sha256  $archive" | sha256sum -c --quiet - \
            || { echo "build-windows: $archive is not the expected archive" >&2; exit 1; }
    else
        echo "build-windows: no $archive; building Qt from Debian's sources (takes a while)"
        archive=$("$root/scripts/build-qt-windows.sh" "$cache/qt-build" "$jobs" | tail -n 1)
    fi
    rm -rf "$qt"
    tar -C "$cache" -xJf "$archive"
    touch "$qt/.unpacked"
fi

# lrelease is Debian's own (.qm files are the same on both systems); the manual
# pages come from the Linux build, whose programs can run at build time.
cmake -S "$root" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$qt" \
    -DQt5LinguistTools_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt5LinguistTools \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
    -DORVANE_MANPAGES=OFF \
    $(command -v ccache >/dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake --build "$build" -j"$jobs"
echo "build-windows: programs in $build/bin"
"$root/scripts/make-windows-installer.sh" "$build" | sed 's/^/build-windows: installer /'
