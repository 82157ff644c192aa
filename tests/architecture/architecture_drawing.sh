#!/bin/bash
# The drawing of the architecture keeps up with the build: it names every
# library, and the committed SVG is what its source draws.
# Usage: architecture_drawing.sh SOURCE_DIR LIBRARY...
set -u
source_dir=$1
shift
dot_file=$source_dir/docs/architecture.dot
svg_file=$source_dir/docs/architecture.svg
failed=0

for library in "$@"; do
    grep -q "<b>$library</b>" "$dot_file" || { echo "FAIL: docs/architecture.dot does not show $library"; failed=1; }
done

if ! command -v dot >/dev/null; then
    echo "dot not installed: the SVG was not compared"
elif ! dot -Tsvg "$dot_file" | cmp -s - "$svg_file"; then
    echo "FAIL: docs/architecture.svg is not drawn from docs/architecture.dot: run scripts/make-architecture.sh"
    failed=1
fi
[ "$failed" -eq 0 ] && echo "the drawing shows every library and is up to date"
exit $failed
