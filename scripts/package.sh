#!/usr/bin/env bash
# Builds the Debian package of Marula with CPack: what `cmake --install` puts
# under /usr, its dependencies read from the programs by dpkg-shlibdeps.
# Builds BUILD_DIR first (set up by setup.sh when it does not exist yet).
# Usage: scripts/package.sh [BUILD_DIR]
# The package is written to BUILD_DIR/package/marula_VERSION_ARCH.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}

if [ -f "$build_dir/CMakeCache.txt" ]; then
    cmake --build "$build_dir" --parallel
else
    scripts/setup.sh "$build_dir"
fi

out="$build_dir/package"
rm -f "$out"/*.deb
cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$out" >"$out.log" 2>&1 || {
    cat "$out.log" >&2
    echo "cpack failed; its output is above and in $out.log" >&2
    exit 1
}
debs=("$out"/*.deb)
[ -f "${debs[0]}" ] || { echo "cpack wrote no package into $out" >&2; exit 1; }
echo "Built ${debs[0]}"
dpkg-deb --field "${debs[0]}" Package Version Architecture Depends Recommends Suggests
