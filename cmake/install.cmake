# Where an installed Marula puts its files, after the freedesktop.org and
# Debian conventions; `cmake --install build --prefix DIR` and the Debian
# package give the same tree (tests/tst_install lists it).

# The release the manual pages and the software-centre metadata name.
set(MARULA_RELEASE_DATE 2026-12-15)
set(MARULA_APP_ID org.kestrelmoor.marula)

if(TARGET marula)
    # A menu entry that opens *.pnml files, the file type itself, the icon at
    # the sizes desktops ask for, and the metadata of software centres. The
    # desktop entry is named after the application id, which is also what Qt
    # gives Wayland compositors, so that they find its icon.
    install(FILES resources/${MARULA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES resources/${MARULA_APP_ID}.mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${MARULA_APP_ID}.xml)
    install(DIRECTORY resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
    install(FILES resources/images/src/icon_96.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME marula.svg)
    install(FILES resources/${MARULA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    # Refresh the file-type, menu and icon caches of a direct install; package
    # builds (DESTDIR set) leave that to the package manager's triggers.
    install(CODE [[
        if("$ENV{DESTDIR}" STREQUAL "")
            find_program(MARULA_UPDATE_MIME update-mime-database)
            if(MARULA_UPDATE_MIME)
                execute_process(COMMAND ${MARULA_UPDATE_MIME} "${CMAKE_INSTALL_PREFIX}/share/mime")
            endif()
            find_program(MARULA_UPDATE_DESKTOP update-desktop-database)
            if(MARULA_UPDATE_DESKTOP)
                execute_process(COMMAND ${MARULA_UPDATE_DESKTOP} "${CMAKE_INSTALL_PREFIX}/share/applications")
            endif()
            find_program(MARULA_UPDATE_ICONS gtk-update-icon-cache)
            if(MARULA_UPDATE_ICONS AND EXISTS "${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/index.theme")
                execute_process(COMMAND ${MARULA_UPDATE_ICONS} -q -t "${CMAKE_INSTALL_PREFIX}/share/icons/hicolor")
            endif()
        endif()
    ]])
endif()

# Manual pages: the version and date filled in, compressed as Debian keeps
# them.
find_program(MARULA_GZIP gzip REQUIRED)
set(MARULA_MAN_PAGES)
foreach(page marula marula-convert)
    if(page STREQUAL "marula" AND NOT TARGET marula)
        continue()
    endif()
    configure_file(docs/man/${page}.1.in man/${page}.1 @ONLY)
    add_custom_command(OUTPUT man/${page}.1.gz
        COMMAND ${MARULA_GZIP} -9 -n -k -f ${page}.1
        DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/man
        VERBATIM)
    list(APPEND MARULA_MAN_PAGES ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1.gz)
endforeach()
add_custom_target(man ALL DEPENDS ${MARULA_MAN_PAGES})
install(FILES ${MARULA_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Completion of marula-convert's options, formats and files; bash-completion
# loads it on first use of the command.
install(FILES resources/bash-completion/marula-convert
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Debian wants the copyright and licence in the package's documentation
# folder; a plain install gets them too.
install(FILES resources/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/marula)
