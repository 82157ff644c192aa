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

# shellcheck source=SCRIPTDIR/../../scripts/qml-modules.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/qml-modules.sh"
modules=$(qml_modules "$qml_root" "$src/src/qml")
declare -A packages module_of
while read -r name major dir; do
    [ -n "$name" ] || continue
    [ -n "$dir" ] || fail "module $name $major is not installed under $qml_root"
    module_of[$qml_root/$dir/qmldir]="${module_of[$qml_root/$dir/qmldir]:-}$name $major; "
done <<<"$modules"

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
