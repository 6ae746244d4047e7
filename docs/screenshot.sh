#!/usr/bin/env bash
# Takes docs/screenshot.png: the viewer on the order-handling example in a
# virtual X display (xvfb-run and ImageMagick's import), with its settings
# in a scratch folder. Usage: docs/screenshot.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/config/Kestrelmoor"
printf '[%%General]\nMainWindowSize=@Size(1360 520)\n' > "$scratch/config/Kestrelmoor/marula.conf"
cat > "$scratch/shoot.sh" <<SHOOT
#!/usr/bin/env bash
"$build_dir/marula" examples/order-handling.pnml &
sleep 4
import -window root -crop 1360x520+0+0 docs/screenshot.png
kill \$!
SHOOT
chmod +x "$scratch/shoot.sh"
HOME=$scratch XDG_CONFIG_HOME=$scratch/config QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s '-screen 0 1400x800x24' "$scratch/shoot.sh" 2>/dev/null
echo "Wrote docs/screenshot.png"
