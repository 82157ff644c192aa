#!/usr/bin/env bash
# Draws docs/architecture.svg from docs/architecture.dot with Graphviz's dot
# (Debian package graphviz, installed by scripts/setup-deps.sh). The SVG is
# committed; run this after changing the drawing's source.
#   scripts/make-architecture.sh [FORMAT]   e.g. png, to look at it elsewhere
set -euo pipefail
cd "$(dirname "$0")/.."
format=${1:-svg}
command -v dot >/dev/null || { echo "dot not found: run scripts/setup-deps.sh" >&2; exit 1; }
dot -T"$format" docs/architecture.dot -o "docs/architecture.$format"
echo "docs/architecture.$format"
