#!/usr/bin/env bash
# Takes docs/viewer-overview.png: the viewer zoomed into a net written by
# another tool, with the Overview and the Messages docks shown, in a virtual
# X display (xvfb-run, xdotool for the keys, ImageMagick's import), with its
# settings in a scratch folder.
# Usage: docs/viewer-screenshot.sh [FILE.pnml] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
file=${1:-../shared/corpus/fw-vendingmachines-woped.pnml}
build_dir=${2:-build}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/config/Kestrelmoor"
printf '[%%General]\nMainWindowSize=@Size(1200 760)\n' > "$scratch/config/Kestrelmoor/marula.conf"
cat > "$scratch/shoot.sh" <<SHOOT
#!/usr/bin/env bash
"$build_dir/marula" "$file" &
sleep 4
window=\$(xdotool search --sync --name ' - Marula' | head -n 1)
xdotool windowactivate --sync "\$window" || xdotool windowfocus --sync "\$window"
# Overview and Messages, then three steps of zoom about the view's centre.
for keys in ctrl+shift+o ctrl+shift+m ctrl+equal ctrl+equal ctrl+equal; do
    xdotool key --window "\$window" "\$keys"
    sleep 0.5
done
sleep 1
import -window root -crop 1200x760+0+0 docs/viewer-overview.png
kill \$!
SHOOT
chmod +x "$scratch/shoot.sh"
HOME=$scratch XDG_CONFIG_HOME=$scratch/config QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s '-screen 0 1280x800x24' "$scratch/shoot.sh" 2>/dev/null
echo "Wrote docs/viewer-overview.png"
