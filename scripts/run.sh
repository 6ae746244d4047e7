#!/usr/bin/env bash
# Builds Marula (installing what is missing, see setup.sh) and starts the
# viewer on a bundled example net. Without a display it says so and converts
# the example with marula-convert instead.
# Usage: scripts/run.sh [FILE.pnml]
set -euo pipefail

cd "$(dirname "$0")/.."
example=${1:-examples/order-handling.pnml}

scripts/setup.sh

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec build/marula "$example"
fi

out=$(mktemp -d "${TMPDIR:-/tmp}/marula-XXXXXX")
echo
echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the viewer cannot start."
echo "Converting $example with marula-convert instead:"
build/marula-convert --format pdf,svg,png --output-dir "$out" "$example"
echo
echo "The pictures of every page of the net are in $out"
