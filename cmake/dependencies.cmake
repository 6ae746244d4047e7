# The libraries the core is built on, each checked with a message that names
# the Debian package to install, and pinned where we rely on its internals.

# --- EPS export: poppler ------------------------------------------------------
# Two converters turn our PDF into EPS. The private one drives poppler's
# PostScript output device itself (headers from libpoppler-private-dev): it
# subclasses the device and copies its number formatting, so it is used only
# with a poppler release we have checked it against. The public one goes
# through poppler-qt6's PSConverter (libpoppler-qt6-dev): slower on large
# nets, but it holds across releases. Both are GPL-2-or-later compatible.
set(MARULA_EPS_PRIVATE_POPPLER AUTO CACHE STRING
    "EPS through poppler's private API: AUTO (where poppler is a tested release), ON (always; stop without the headers) or OFF (poppler-qt6's public converter)")
set_property(CACHE MARULA_EPS_PRIVATE_POPPLER PROPERTY STRINGS AUTO ON OFF)
# Releases (major.minor) the private converter was checked against, byte for
# byte, by tst_export. Add one only after that test passes with it.
set(MARULA_TESTED_POPPLER_RELEASES 22.12)

pkg_check_modules(POPPLER QUIET IMPORTED_TARGET poppler)
# Pointing this at a folder without PSOutputDev.h builds as if the private
# headers were not installed (CI tries that).
find_path(MARULA_POPPLER_PRIVATE_INCLUDE_DIR PSOutputDev.h HINTS ${POPPLER_INCLUDE_DIRS} PATH_SUFFIXES poppler)
set(marula_private_headers OFF)
if(POPPLER_FOUND AND MARULA_POPPLER_PRIVATE_INCLUDE_DIR AND EXISTS "${MARULA_POPPLER_PRIVATE_INCLUDE_DIR}/PSOutputDev.h")
    set(marula_private_headers ON)
endif()
string(REGEX MATCH "^[0-9]+\\.[0-9]+" marula_poppler_release "${POPPLER_VERSION}")
set(marula_poppler_tested OFF)
if(marula_poppler_release IN_LIST MARULA_TESTED_POPPLER_RELEASES)
    set(marula_poppler_tested ON)
endif()

find_path(MARULA_POPPLER_QT6_INCLUDE_DIR poppler-qt6.h PATH_SUFFIXES poppler/qt6)
find_library(MARULA_POPPLER_QT6_LIBRARY poppler-qt6)
set(MARULA_EPS_PUBLIC OFF)
if(MARULA_POPPLER_QT6_INCLUDE_DIR AND MARULA_POPPLER_QT6_LIBRARY)
    set(MARULA_EPS_PUBLIC ON)
endif()

set(MARULA_EPS_PRIVATE OFF)
if(MARULA_EPS_PRIVATE_POPPLER STREQUAL "ON")
    if(NOT marula_private_headers)
        message(FATAL_ERROR "MARULA_EPS_PRIVATE_POPPLER=ON needs poppler's private headers (PSOutputDev.h): install libpoppler-private-dev, or configure with -DMARULA_EPS_PRIVATE_POPPLER=AUTO")
    endif()
    if(NOT marula_poppler_tested)
        message(WARNING "poppler ${POPPLER_VERSION} is not a release the private EPS converter was checked against (${MARULA_TESTED_POPPLER_RELEASES}); run tst_export before trusting its EPS")
    endif()
    set(MARULA_EPS_PRIVATE ON)
elseif(MARULA_EPS_PRIVATE_POPPLER STREQUAL "AUTO")
    if(marula_private_headers AND marula_poppler_tested)
        set(MARULA_EPS_PRIVATE ON)
    elseif(NOT MARULA_EPS_PUBLIC)
        if(marula_private_headers)
            message(FATAL_ERROR "poppler ${POPPLER_VERSION} is not a tested release for the private EPS converter (${MARULA_TESTED_POPPLER_RELEASES}): install libpoppler-qt6-dev for the public one, or force the private one with -DMARULA_EPS_PRIVATE_POPPLER=ON")
        else()
            message(FATAL_ERROR "EPS export needs poppler: install libpoppler-qt6-dev (or libpoppler-private-dev with poppler ${MARULA_TESTED_POPPLER_RELEASES})")
        endif()
    elseif(marula_private_headers)
        message(STATUS "poppler ${POPPLER_VERSION} is not a tested release for the private EPS converter: EPS goes through poppler-qt6")
    else()
        message(STATUS "poppler's private headers (libpoppler-private-dev) are not installed: EPS goes through poppler-qt6")
    endif()
elseif(MARULA_EPS_PRIVATE_POPPLER STREQUAL "OFF")
    if(NOT MARULA_EPS_PUBLIC)
        message(FATAL_ERROR "MARULA_EPS_PRIVATE_POPPLER=OFF needs poppler-qt6 (poppler-qt6.h): install libpoppler-qt6-dev")
    endif()
else()
    message(FATAL_ERROR "MARULA_EPS_PRIVATE_POPPLER is AUTO, ON or OFF, not \"${MARULA_EPS_PRIVATE_POPPLER}\"")
endif()
if(MARULA_EPS_PRIVATE)
    message(STATUS "EPS export: poppler ${POPPLER_VERSION}'s PostScript device (private API)")
else()
    message(STATUS "EPS export: poppler-qt6's PSConverter (public API)")
endif()

# Links the converters chosen above into `target` (the core library). The
# choice reaches only the converter's sources, so the rest of the core
# compiles the same whichever it is.
function(marula_link_eps_converters target)
    set(definitions MARULA_EPS_PRIVATE=$<BOOL:${MARULA_EPS_PRIVATE}> MARULA_EPS_PUBLIC=$<BOOL:${MARULA_EPS_PUBLIC}>)
    set_source_files_properties(export/psconverter.cpp export/psconverterpublic.cpp
                                PROPERTIES COMPILE_DEFINITIONS "${definitions}")
    if(MARULA_EPS_PRIVATE)
        target_link_libraries(${target} PRIVATE PkgConfig::POPPLER)
    endif()
    if(MARULA_EPS_PUBLIC)
        target_include_directories(${target} PRIVATE ${MARULA_POPPLER_QT6_INCLUDE_DIR})
        target_link_libraries(${target} PRIVATE ${MARULA_POPPLER_QT6_LIBRARY})
    endif()
endfunction()

# --- The PNML reader: libxml2 -------------------------------------------------
# Parsed with libxml2's SAX2 push parser (MIT licence). The reader reads the
# line and column of its messages from the parser context's current input
# (line, col, cur, end), which is libxml2's internal layout: pinned here and
# in pnml/libxmlreader.cpp to the releases whose layout we checked.
pkg_check_modules(LIBXML2 QUIET IMPORTED_TARGET libxml-2.0)
if(NOT LIBXML2_FOUND)
    message(FATAL_ERROR "The PNML reader needs libxml2: install libxml2-dev")
endif()
if(LIBXML2_VERSION VERSION_LESS 2.9 OR NOT LIBXML2_VERSION VERSION_LESS 2.14)
    message(FATAL_ERROR "libxml2 ${LIBXML2_VERSION} is not a release whose parser context the PNML reader was checked against (2.9 to 2.13): check Driver::line() and column() in pnml/libxmlreader.cpp with it, then widen the range there and in cmake/dependencies.cmake")
endif()
