#!/usr/bin/env bash
# Builds Qt 5.15.8 for Windows x86-64 from Debian 12's own Qt source packages
# (qtbase, qtdeclarative, qtserialport, qtquickcontrols, qtquickcontrols2:
# the version of Debian's Linux packages), cross-compiled with MinGW-w64
# (posix threads), into WORKDIR/qt-5.15.8-mingw-w64-x86_64.tar.xz, whose path
# it prints on its last line. scripts/build-windows.sh runs it when no such
# archive lies in ../shared/windows/. About 8 minutes with 8 jobs.
# Usage: scripts/build-qt-windows.sh WORKDIR [JOBS]
set -euo pipefail
work=$(realpath -m "${1:?work directory}")
jobs=${2:-8}
version=5.15.8
name=qt-$version-mingw-w64-x86_64
mkdir -p "$work/src" "$work/apt/lists/partial"
sudo=; [ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get install -y -q --no-install-recommends g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
    mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 dpkg-dev xz-utils >/dev/null

# The source packages come through a list of our own, made from the system's
# Debian sources (deb-src beside deb), so the system's lists stay as they are.
sources=$(ls /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
[ -n "$sources" ] || { echo "build-qt-windows: no deb822 .sources file under /etc/apt/sources.list.d" >&2; exit 1; }
sed 's/^Types: deb$/Types: deb-src/' "$sources" >"$work/apt/src.sources"
apt_src=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/apt" -o "Dir::State::Lists=$work/apt/lists")
apt-get "${apt_src[@]}" update -qq
modules=(qtbase qtdeclarative qtserialport qtquickcontrols qtquickcontrols2)
(cd "$work/src" && apt-get "${apt_src[@]}" source --download-only "${modules[@]/%/-opensource-src}" >/dev/null)
for m in "${modules[@]}"; do
    tar -C "$work" -xf "$work"/src/${m}-opensource-src_${version}*.orig.tar.xz
done

prefix=$work/$name
mkdir -p "$work/build-qtbase"
# Debian's qtbase source leaves out wintab.h: no tablet events. Qt Quick
# draws with desktop OpenGL.
(cd "$work/build-qtbase" && "$work/qtbase-everywhere-src-$version/configure" -prefix "$prefix" \
    -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32- \
    -release -shared -opensource -confirm-license -nomake examples -nomake tests \
    -opengl desktop -no-dbus -no-icu -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-freetype -qt-harfbuzz \
    -no-openssl -no-sql-mysql -no-sql-psql -no-sql-odbc -no-sql-sqlite -no-sql-db2 -no-sql-ibase \
    -no-sql-oci -no-sql-tds -no-sql-sqlite2 -no-feature-tabletevent \
  && make -j"$jobs" && make install) >"$work/qtbase.log" 2>&1
for m in qtdeclarative qtserialport qtquickcontrols qtquickcontrols2; do
    # The Direct3D 12 scene graph needs Microsoft's shader compiler.
    extra=(); [ $m = qtdeclarative ] && extra=(-- -no-feature-d3d12)
    mkdir -p "$work/build-$m"
    (cd "$work/build-$m" && "$prefix/bin/qmake" "$work/$m-everywhere-src-$version" "${extra[@]}" \
        && make -j"$jobs" && make install) >"$work/$m.log" 2>&1
done
tar -C "$work" -cJf "$work/$name.tar.xz" "$name"
echo "$work/$name.tar.xz"
