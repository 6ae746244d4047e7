# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh)
# packs the installed tree under /usr. The libraries it needs are read from
# the programs by dpkg-shlibdeps; what only some uses need is recommended.

set(CPACK_PACKAGE_NAME marula)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kestrelmoor")
set(CPACK_PACKAGE_CONTACT "Marula maintainers <marula@kestrelmoor.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://kestrelmoor.org/marula/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and converter for Petri nets in PNML files")
# The long description, as the package's control file shows it: lines of
# at most 79 characters, paragraphs apart.
set(CPACK_PACKAGE_DESCRIPTION [=[
Marula shows Petri nets stored in PNML files: place/transition nets,
high-level nets and workflow nets with their hierarchy of pages. It places
the labels automatically, lays out nets that come without positions, and
exports and prints the pages as PDF, EPS, SVG and raster images.

marula-convert converts whole collections without a display, with a LaTeX
document of the pictures if asked, and prints a net's model as JSON for
scripts.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Layout of nets without positions runs Graphviz's programs; everything else
# works without them. The image-format plugins add WebP, TIFF and others to
# the raster formats; the LaTeX document is compiled with a4wide and listings.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "graphviz, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "texlive-latex-extra")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
