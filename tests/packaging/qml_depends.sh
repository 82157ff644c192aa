#!/usr/bin/env bash
# Checks that the package's Depends names every Debian package that ships a
# QML module the window loads at run time: the modules its documents import,
# and, through them, every module those modules' own documents import (the
# file dialog's fallback builds itself from Qt Quick Controls 1, which the
# dialog package does not depend on).
#   qml_depends.sh SOURCE_DIR [PACKAGE.deb]
# Without a package the Depends set for CPack in packaging/CMakeLists.txt is
# checked.
set -euo pipefail
src=$1
deb=${2:-}
fail() { echo "FAIL: $*" >&2; exit 1; }

qml_root=$(qtpaths --query QT_INSTALL_QML 2>/dev/null || qmake -query QT_INSTALL_QML 2>/dev/null ||
    echo /usr/lib/"$(dpkg-architecture -qDEB_HOST_MULTIARCH)"/qt5/qml)
[ -d "$qml_root" ] || fail "no QML directory at $qml_root"

# "Module.Name MAJOR.MINOR" for every import of a module (not of a directory)
# in the documents under $1.
module_imports() {
    find "$1" -maxdepth "${2:-99}" -name '*.qml' -print0 |
        xargs -0 -r sed -nE 's/^[[:space:]]*import[[:space:]]+([A-Za-z][A-Za-z0-9_.]*)[[:space:]]+([0-9]+)(\.[0-9]+)?.*/\1 \2/p' |
        sort -u
}

# The directory Qt loads a module from, as the engine looks for it: with the
# major version on the last or on an earlier part of the name, then without.
module_dir() {
    local name=$1 major=$2 path
    path=${name//./\/}
    local candidates=("$qml_root/$path.$major")
    local head=$path tail=""
    while [[ "$head" == */* ]]; do
        tail="/${head##*/}$tail"
        head=${head%/*}
        candidates+=("$qml_root/$head.$major$tail")
    done
    candidates+=("$qml_root/$path")
    local dir
    for dir in "${candidates[@]}"; do
        [ -f "$dir/qmldir" ] && { echo "$dir"; return 0; }
    done
    return 1
}

# Modules the program registers itself.
own_modules=" QtQuick.Usr Orvane.Rules "

declare -A seen packages module_of
queue=()
# An entry is "NAME MAJOR ORIGIN": ORIGIN is "program" for the program's own
# imports; a module imported by an installed module and found nowhere is one
# that module's plugin registers itself (QtQuick.Controls.impl).
while read -r name major; do queue+=("$name $major program"); done < <(module_imports "$src/src/qml")
while [ ${#queue[@]} -gt 0 ]; do
    read -r name major origin <<<"${queue[0]}"
    queue=("${queue[@]:1}")
    [ -n "${seen[$name $major]:-}" ] && continue
    seen[$name $major]=1
    [[ "$own_modules" == *" $name "* ]] && continue
    if ! dir=$(module_dir "$name" "$major"); then
        [ "$origin" = program ] && fail "module $name $major is not installed under $qml_root"
        continue
    fi
    module_of[$dir/qmldir]="${module_of[$dir/qmldir]:-}$name $major; "
    # The module's own documents, not those of modules below it.
    while read -r inner_name inner_major; do queue+=("$inner_name $inner_major $name"); done < <(module_imports "$dir" 1)
done

# One query for every module found: dpkg reads its whole database each time.
while IFS= read -r line; do
    package=${line%%: *}
    package=${package%%:*}  # without its architecture
    file=${line#*: }
    [ -n "${module_of[$file]:-}" ] && packages[$package]="${packages[$package]:-}${module_of[$file]}"
done < <(dpkg -S "${!module_of[@]}" 2>/dev/null || true)
for file in "${!module_of[@]}"; do
    found=
    for package in "${!packages[@]}"; do
        [[ "${packages[$package]}" == *"${module_of[$file]}"* ]] && found=1
    done
    [ -n "$found" ] || fail "no Debian package ships $file"
done

if [ -n "$deb" ]; then
    depends=$(dpkg-deb -f "$deb" Depends)
else
    depends=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_DEPENDS "\(.*\)")$/\1/p;/^set(CPACK_DEBIAN_PACKAGE_DEPENDS$/{n;s/^ *"\(.*\)")$/\1/p}' \
        "$src/packaging/CMakeLists.txt" | head -n 1)
fi
[ -n "$depends" ] || fail "no Depends found"
missing=()
for package in "${!packages[@]}"; do
    [[ ", $depends," == *", $package"[,\ ]* ]] || missing+=("$package (for ${packages[$package]%; })")
done
[ ${#missing[@]} -eq 0 ] || fail "Depends lacks: ${missing[*]}; Depends: $depends"
echo "Depends covers ${!packages[*]}"
