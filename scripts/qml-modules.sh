# shellcheck shell=bash
# The QML modules the window loads at run time, found in a Qt's QML folder
# (sourced, not run): by scripts/make-windows-installer.sh, which copies them
# into the installer, and by tests/packaging/qml_depends.sh, which checks that
# the Debian package depends on the packages shipping them. Both must gather
# the same modules, so the rule lives here only.
#
#   qml_modules QML_ROOT DOCUMENTS_DIR
# prints "NAME MAJOR DIR" for every module the documents under DOCUMENTS_DIR
# import and, through them, every module those modules' own documents import,
# in the order they are reached; DIR is the module's folder relative to
# QML_ROOT. A module the documents themselves import that QML_ROOT lacks is
# printed as "NAME MAJOR" (no folder): the caller fails on it. A module found
# nowhere that an installed module imports is one that module's plugin
# registers itself (QtQuick.Controls.impl) and is left out. The program's own
# modules are left out.

# Modules the program registers itself.
qml_own_modules=" QtQuick.Usr Orvane.Rules "

# "Module.Name MAJOR" for every import of a module (not of a directory) in
# the documents under $1, to depth $2.
qml_module_imports() {
    find "$1" -maxdepth "${2:-99}" -name '*.qml' -print0 |
        xargs -0 -r sed -nE 's/^[[:space:]]*import[[:space:]]+([A-Za-z][A-Za-z0-9_.]*)[[:space:]]+([0-9]+)(\.[0-9]+)?.*/\1 \2/p' |
        sort -u
}

# The folder the engine loads module $2 version $3 from, relative to $1: with
# the major version on the last or on an earlier part of the name, then
# without.
qml_module_dir() {
    local root=$1 path=${2//./\/} major=$3
    local candidates=("$path.$major") head=$path tail=""
    while [[ "$head" == */* ]]; do
        tail="/${head##*/}$tail"
        head=${head%/*}
        candidates+=("$head.$major$tail")
    done
    candidates+=("$path")
    local dir
    for dir in "${candidates[@]}"; do
        [ -f "$root/$dir/qmldir" ] && { echo "$dir"; return 0; }
    done
    return 1
}

qml_modules() {
    local root=$1 documents=$2
    local -A seen
    local queue=() name major origin dir inner_name inner_major
    # An entry is "NAME MAJOR ORIGIN": ORIGIN is "program" for the documents'
    # own imports.
    while read -r name major; do queue+=("$name $major program"); done < <(qml_module_imports "$documents")
    while [ ${#queue[@]} -gt 0 ]; do
        read -r name major origin <<<"${queue[0]}"
        queue=("${queue[@]:1}")
        [ -n "${seen[$name $major]:-}" ] && continue
        seen[$name $major]=1
        [[ "$qml_own_modules" == *" $name "* ]] && continue
        if ! dir=$(qml_module_dir "$root" "$name" "$major"); then
            [ "$origin" = program ] && echo "$name $major"
            continue
        fi
        echo "$name $major $dir"
        # The module's own documents, not those of modules below it.
        while read -r inner_name inner_major; do queue+=("$inner_name $inner_major $name"); done \
            < <(qml_module_imports "$root/$dir" 1)
    done
}
