#!/usr/bin/env bash
# Renders the SVG sources in this folder to the PNG pictures one level up, and
# the application icon at its theme sizes into resources/icons/hicolor.
# Needs a C++ compiler and the Qt 6 Svg development files; the build itself
# uses the committed PNGs and never runs this.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool=$(mktemp -d)
trap 'rm -rf "$tool"' EXIT
g++ -std=c++17 -O1 -fPIC "$here/render_icons.cpp" -o "$tool/render_icons" \
    $(pkg-config --cflags --libs Qt6Svg Qt6Gui)
"$tool/render_icons" "$here" "$here/.." "$here/../../icons/hicolor"
echo "Rendered into $(cd "$here/.." && pwd) and $(cd "$here/../../icons/hicolor" && pwd)"
