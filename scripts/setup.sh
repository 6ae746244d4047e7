#!/usr/bin/env bash
# Installs what Marula needs on Debian 12 (only what is missing), then
# configures and builds. Usage: scripts/setup.sh [BUILD_DIR] [extra cmake args...]
set -euo pipefail

cd "$(dirname "$0")/.."
build_dir=${1:-build}
shift || true

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins
    qt6-qpa-plugins libgl-dev libxkbcommon-dev
    # EPS export: poppler's PostScript output, driven through its own
    # headers where poppler is a release we checked (cmake/dependencies.cmake),
    # else through poppler-qt6's public converter; CI builds and compares both.
    libpoppler-private-dev libpoppler-qt6-dev
    # The PNML reader's XML parser.
    libxml2-dev
    fonts-dejavu-core
    ghostscript poppler-utils
    # Graphviz lays out nets whose files give no positions; it is run as a
    # program, never linked.
    graphviz
    # pdflatex with graphicx, listings and a4wide for the batch conversion's
    # LaTeX document, which a test compiles (a4wide is only in -extra, which
    # brings the base and recommended collections along).
    texlive-latex-extra
    # The fuzz targets (scripts/fuzz.sh) are built with clang and libFuzzer.
    clang libclang-rt-dev
    # The test of the installed tree checks the menu entry, the software-centre
    # metadata, the file type and the manual pages with the tools desktops
    # and man use; scripts/package.sh reads dependencies with dpkg-shlibdeps.
    desktop-file-utils appstream shared-mime-info man-db dpkg-dev
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build_dir" --parallel
