#!/usr/bin/env bash
# Makes the Windows installer OrvaneTools-<version>-x64.msi from a Windows build
# (scripts/build-windows.sh): the window, the command line and everything they
# load at run time, gathered into BUILD/installer/OrvaneTools and packed by
# Debian's wixl (packaging/windows/orvanetools.wxs). Nothing in it refers to
# the build tree: Qt finds its plugins, QML modules and catalogues through the
# qt.conf beside the programs.
#   scripts/make-windows-installer.sh [BUILD_DIR]   (default build-windows/; the .msi lands there)
# What is gathered, and where each list comes from:
#   - DLLs: every DLL the programs and plugins import, followed through Qt's
#     and MinGW's folders (system DLLs are Windows' own);
#   - plugins: the `windows` platform and the image formats;
#   - QML modules: those the documents in src/qml import and, through them,
#     those the modules' own documents import, as for the Debian package
#     (scripts/qml-modules.sh);
#   - Qt's Chinese catalogues the window loads (UiLanguage::install_qt_catalogues),
#     from Debian's qttranslations5-l10n; the program's own are in its resources;
#   - resource/ (logo, product pictures), as in the Debian package, and the
#     window's marker "appname".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build-windows}")
fail() { echo "make-windows-installer: $*" >&2; exit 1; }

for tool in wixl wixl-heat x86_64-w64-mingw32-objdump; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/build-windows.sh installs it)"
done
[ -f "$build/bin/orvanetools.exe" ] && [ -f "$build/bin/orvanetools-cli.exe" ] ||
    fail "no Windows programs in $build/bin (scripts/build-windows.sh)"
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(cache_value CMAKE_PROJECT_VERSION)
qt=$(realpath "$(cache_value Qt5Core_DIR)/../../..")
[ -n "$version" ] && [ -d "$qt/qml" ] || fail "$build/CMakeCache.txt names no version or no Qt for Windows"
qt_catalogues=/usr/share/qt5/translations
mingw_runtime=(/usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)

stage=$build/installer/OrvaneTools
rm -rf "$stage"
mkdir -p "$stage/platforms" "$stage/imageformats" "$stage/translations" "$stage/qml"
cp "$build/bin/orvanetools.exe" "$build/bin/orvanetools-cli.exe" "$root/packaging/windows/qt.conf" "$stage/"
cp -r "$root/resource" "$stage/resource"
# The window rewrites its marker "appname" (its name) beside itself at every
# start where it may; installed with it, it leaves with the uninstall.
printf orvanetools >"$stage/appname"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt"/plugins/imageformats/*.dll "$stage/imageformats/"
for catalogue in qtbase qtdeclarative qtquickcontrols qtquickcontrols2; do
    cp "$qt_catalogues/${catalogue}_zh_CN.qm" "$stage/translations/" ||
        fail "no $qt_catalogues/${catalogue}_zh_CN.qm (Debian's qttranslations5-l10n)"
done

# ---- QML modules ----
# shellcheck source=SCRIPTDIR/qml-modules.sh
source "$root/scripts/qml-modules.sh"
# A module's folder without the modules nested in it (each copied only when
# imported; a folder whose qmldir names no module is one its documents import
# by its path, as the file dialog imports "qml") and without what only Qt's
# tools read (type descriptions, the designer's pictures).
copy_module() {
    local dir=$1
    (cd "$qt/qml" && find "$dir" -type f ! -name '*.qmltypes' ! -path '*/designer/*' -print) | while read -r file; do
        local parent=${file%/*} nested=
        while [ "$parent" != "$dir" ]; do
            grep -qs '^module ' "$qt/qml/$parent/qmldir" && { nested=1; break; }
            parent=${parent%/*}
        done
        [ -n "$nested" ] && continue
        mkdir -p "$stage/qml/${file%/*}"
        cp "$qt/qml/$file" "$stage/qml/$file"
    done
}
modules=$(qml_modules "$qt/qml" "$root/src/qml")
declare -A copied
while read -r name major dir; do
    [ -n "$name" ] || continue
    [ -n "$dir" ] || fail "the window imports $name $major, which $qt/qml lacks"
    [ -n "${copied[$dir]:-}" ] && continue
    copied[$dir]=1
    copy_module "$dir"
done <<<"$modules"

# ---- DLLs: what the programs and plugins import, followed to its end ----
find_dll() {
    local dir
    for dir in "$qt/bin" "${mingw_runtime[@]}"; do
        local found
        found=$(find "$dir" -maxdepth 1 -iname "$1" -print -quit)
        [ -n "$found" ] && { echo "$found"; return 0; }
    done
    return 1
}
declare -A have
pending=()
while IFS= read -r file; do pending+=("$file"); done < <(find "$stage" -iname '*.exe' -o -iname '*.dll')
while [ ${#pending[@]} -gt 0 ]; do
    file=${pending[0]}
    pending=("${pending[@]:1}")
    while read -r dll; do
        key=${dll,,}
        [ -n "${have[$key]:-}" ] && continue
        have[$key]=1
        source_dll=$(find_dll "$dll") || continue  # Windows' own
        cp "$source_dll" "$stage/"
        pending+=("$stage/$(basename "$source_dll")")
    done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
done

# ---- the package ----
work=$build/installer
msi=$build/OrvaneTools-$version-x64.msi
(cd "$work" && find OrvaneTools | sort |
    wixl-heat -p OrvaneTools/ --directory-ref INSTALLDIR --component-group ProgramFiles \
        --var var.SourceDir --win64) >"$work/heat.wxs"
# Each folder gets a component that removes it at the uninstall: folders that
# hold only folders (qml/, qml/QtQuick/) would otherwise stay behind. wixl-heat
# names folders anew in every run, so a component's GUID is made from the
# folder's path instead: the same folder keeps its GUID from build to build,
# as Windows Installer expects of a component.
awk '
    /<Directory Id="dir[0-9A-F]+" Name="/ {
        id = $0; sub(/.*<Directory Id="/, "", id); sub(/".*/, "", id)
        name = $0; sub(/.*Name="/, "", name); sub(/".*/, "", name)
        path[++depth] = name
        # wixl-heat may list one folder in several elements: each is told
        # apart by how often its path came before.
        if (name !~ /^\./) {
            joined = path[1]; for (i = 2; i <= depth; i++) joined = joined "/" path[i]
            print id, joined "#" seen[joined]++
        }
        if ($0 ~ /\/>[[:space:]]*$/) depth--
        next
    }
    /<\/Directory>/ { depth-- }
' "$work/heat.wxs" | while read -r id folder; do
    printf '%s %s\n' "$id" "$(printf '%s' "$folder" | md5sum | cut -c1-32 | tr a-f A-F)"
done >"$work/folders.txt"
awk '
    NR == FNR { hash[$1] = $2; ids[++n] = $1; next }
    { print }
    match($0, /<Directory Id="dir[0-9A-F]+" Name="[^.]/) {
        id = substr($0, RSTART + 15, 35); h = hash[id]
        guid = substr(h, 1, 8) "-" substr(h, 9, 4) "-" substr(h, 13, 4) "-" substr(h, 17, 4) "-" substr(h, 21, 12)
        printf "<Component Id=\"folder_%s\" Guid=\"%s\" Win64=\"yes\"><CreateFolder/><RemoveFolder Id=\"remove_%s\" On=\"uninstall\"/></Component>\n", id, guid, id
    }
    /<ComponentGroup Id="ProgramFiles">/ { for (i = 1; i <= n; i++) printf "<ComponentRef Id=\"folder_%s\"/>\n", ids[i] }
' "$work/folders.txt" "$work/heat.wxs" >"$work/files.wxs"
# wixl reads the sources relative to the folder it runs in.
(cd "$work" && wixl --arch x64 -D Version="$version" -D SourceDir=OrvaneTools -D Win64=yes -o "$msi" \
    "$root/packaging/windows/orvanetools.wxs" files.wxs)
echo "$msi"
