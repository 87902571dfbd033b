# What "cmake --install" puts where (GNUInstallDirs, so CMAKE_INSTALL_PREFIX and DESTDIR
# hold), and the Debian package CPack makes of the same files ("cpack -G DEB").
include(GNUInstallDirs)

set(MELODECK_APPSTREAM_ID io.github.melodeck.melodeck)
set(MELODECK_DATA_DIR ${CMAKE_INSTALL_DATADIR}/melodeck)
set(MELODECK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/melodeck)

# The program finds its data folder relative to its own.
file(RELATIVE_PATH data_from_binary /${CMAKE_INSTALL_BINDIR} /${MELODECK_DATA_DIR})
target_compile_definitions(melodeck_platform PRIVATE
    MELODECK_DATA_FROM_BINARY="${data_from_binary}")

# The icon: the badge's SVG, and PNGs rendered from it by the program's own renderer.
add_executable(melodeck_render_icons tools/render-icons.cpp)
target_link_libraries(melodeck_render_icons PRIVATE melodeck_platform)
melodeck_warnings(melodeck_render_icons)
set(icon_pngs)
foreach(size 16 32 48 64 128 256)
    list(APPEND icon_pngs ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/melodeck.png)
endforeach()
# The window's icon: the same sizes, as the pixels the program hands the window system.
set(window_icon_pictures ${CMAKE_BINARY_DIR}/icons/window-icon.argb)
add_custom_command(OUTPUT ${icon_pngs} ${window_icon_pictures}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:melodeck_render_icons> ${CMAKE_BINARY_DIR}/icons
    DEPENDS melodeck_render_icons ${CMAKE_SOURCE_DIR}/assets/badge.svg
    COMMENT "Rendering the icon")
# Uncompressed, so start-up copies them straight from the program's own pages.
qt_add_resources(melodeck melodeck_window_icon PREFIX / BASE ${CMAKE_BINARY_DIR}/icons
    FILES ${window_icon_pictures} OPTIONS --no-compress)

# The texts that carry the project's contacts and version.
string(TIMESTAMP MELODECK_COPYRIGHT_YEAR "%Y")
configure_file(desktop/melodeck.metainfo.xml.in
    ${CMAKE_BINARY_DIR}/desktop/${MELODECK_APPSTREAM_ID}.metainfo.xml @ONLY)
configure_file(desktop/copyright.in ${CMAKE_BINARY_DIR}/desktop/copyright @ONLY)
configure_file(desktop/changelog.in ${CMAKE_BINARY_DIR}/desktop/changelog @ONLY)
find_program(MELODECK_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/desktop/changelog.gz
    COMMAND ${MELODECK_GZIP} -9nf -k ${CMAKE_BINARY_DIR}/desktop/changelog
    DEPENDS ${CMAKE_BINARY_DIR}/desktop/changelog)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/desktop/melodeck.1.gz
    COMMAND ${MELODECK_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/desktop/melodeck.1
            > ${CMAKE_BINARY_DIR}/desktop/melodeck.1.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/desktop/melodeck.1)
add_custom_target(melodeck_desktop_files ALL
    DEPENDS ${icon_pngs} ${window_icon_pictures} ${CMAKE_BINARY_DIR}/desktop/changelog.gz
            ${CMAKE_BINARY_DIR}/desktop/melodeck.1.gz)

# Qt's Czech texts travel with the program, so a copy under any prefix finds them.
set(qt_translations ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS})
if(NOT EXISTS ${qt_translations}/qtbase_cs.qm)
    message(FATAL_ERROR "Qt's Czech translation is missing: ${qt_translations}/qtbase_cs.qm "
                        "(Debian: qt6-translations-l10n)")
endif()

install(TARGETS melodeck RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/desktop/melodeck.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES desktop/melodeck.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${MELODECK_APPSTREAM_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES assets/badge.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME melodeck.svg)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${qt_translations}/qtbase_cs.qm DESTINATION ${MELODECK_DATA_DIR}/translations)
install(FILES ${CMAKE_BINARY_DIR}/desktop/copyright ${CMAKE_BINARY_DIR}/desktop/changelog.gz
    DESTINATION ${MELODECK_DOC_DIR})

set(CPACK_PACKAGE_NAME melodeck)
set(CPACK_PACKAGE_VENDOR "${MELODECK_MAINTAINER_NAME}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small skinned MP3 player with a Czech interface")
set(CPACK_PACKAGE_CONTACT "${MELODECK_MAINTAINER}")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MELODECK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${MELODECK_ABOUT_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis is the summary above; this is the extended description below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Melodeck plays one MP3 file at a time in a small window shaped like a silver
hardware player, with picture buttons, a scrolling display line of the track's
tags, a seek bar and a volume control. Files open from its dialog, from the
command line, from a file manager's Open With menu and by drag and drop.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them.
# SDL and libpulse are opened by name when the first file plays (the audio device names its
# hint from SDL 2.0.18).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-liberation, libsdl2-2.0-0 (>= 2.0.18), libpulse0")
# Qt's Wayland platform, for a Wayland session without XWayland (with XWayland the player
# prefers it: see platform::preferX11Platform).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
