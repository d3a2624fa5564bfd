# The game as installed software: an FHS layout (bin/, share/vortalux/, the desktop entry,
# icons, AppStream metadata, the man page) and a .deb built by CPack (`make package`).

set(VORTALUX_RELEASE_DATE "2026-12-25" CACHE STRING "release date of this version (metadata, man page)")
set(VORTALUX_HOMEPAGE "https://vortalux.example" CACHE STRING "the game's web page, for the package metadata")
set(VORTALUX_SCREENSHOT_URL "${VORTALUX_HOMEPAGE}/screenshots" CACHE STRING
  "where the screenshots named in the AppStream metadata are published (the pictures of docs/)")
set(VORTALUX_PROJECT_LICENSE "LicenseRef-proprietary" CACHE STRING "SPDX licence of the game, for the metadata")
set(VORTALUX_PACKAGE_MAINTAINER "VORTALUX developers <dev@vortalux.invalid>" CACHE STRING "the package's maintainer")

set(_desktop_out ${CMAKE_BINARY_DIR}/desktop)
set(VORTALUX_DESKTOP_FILE ${_desktop_out}/${VORTALUX_APP_ID}.desktop)
set(VORTALUX_METAINFO_FILE ${_desktop_out}/${VORTALUX_APP_ID}.metainfo.xml)
configure_file(desktop/vortalux.desktop.in ${VORTALUX_DESKTOP_FILE} @ONLY)
configure_file(desktop/vortalux.metainfo.xml.in ${VORTALUX_METAINFO_FILE} @ONLY)
configure_file(desktop/vortalux.6.in ${_desktop_out}/vortalux.6.template @ONLY)

# The icon theme's PNGs, drawn from the SVG icon at build time.
set(VORTALUX_ICON_SVG ${CMAKE_SOURCE_DIR}/resources/Icons/vortalux.svg)
set(VORTALUX_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(_icon_pngs)
foreach(_size ${VORTALUX_ICON_SIZES})
  list(APPEND _icon_pngs ${_desktop_out}/hicolor/${_size}x${_size}/apps/vortalux.png)
endforeach()
add_custom_command(OUTPUT ${_icon_pngs}
  COMMAND render_icon ${VORTALUX_ICON_SVG} ${_desktop_out}/hicolor ${VORTALUX_ICON_SIZES}
  DEPENDS render_icon ${VORTALUX_ICON_SVG}
  COMMENT "Drawing the icon at ${VORTALUX_ICON_SIZES} pixels" VERBATIM)
# The man page's options and keys are the program's own --help, so the two never differ.
add_custom_command(OUTPUT ${_desktop_out}/vortalux.6
  COMMAND man_page ${_desktop_out}/vortalux.6.template $<TARGET_FILE:vortalux> ${_desktop_out}/vortalux.6
  DEPENDS man_page vortalux ${_desktop_out}/vortalux.6.template
  COMMENT "Writing the man page from vortalux --help" VERBATIM)
add_custom_command(OUTPUT ${_desktop_out}/vortalux.6.gz
  COMMAND gzip -9nkf ${_desktop_out}/vortalux.6
  DEPENDS ${_desktop_out}/vortalux.6 VERBATIM)
add_custom_target(vortalux_desktop_files ALL DEPENDS ${_icon_pngs} ${_desktop_out}/vortalux.6.gz)

install(TARGETS vortalux RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET vortalux-sim)
  install(TARGETS vortalux-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# Pictures, sounds, icons and the fonts scripts/setup fetched.
install(DIRECTORY resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vortalux PATTERN README.md EXCLUDE)
install(FILES ${VORTALUX_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VORTALUX_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VORTALUX_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(DIRECTORY ${_desktop_out}/hicolor/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${_desktop_out}/vortalux.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The .deb: installed under /usr; its dependencies on libraries are what dpkg-shlibdeps finds
# the programs linked to, and the packages of those loaded at their first use. The fonts the
# game loads from the system are data, not links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vortalux)
set(CPACK_PACKAGE_VENDOR Vortalux)
set(CPACK_PACKAGE_CONTACT "${VORTALUX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "classic three-reel slot machine")
set(CPACK_PACKAGE_DESCRIPTION "A free-to-play slot machine with three reels and up to twenty paylines,\nfree games and free credits. The credits are play credits only.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VORTALUX_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The packages that hold the system's faces the game reads (VORTALUX_DIGITS_FONT,
# VORTALUX_FALLBACK_FONT), as dpkg knows them, and those of the libraries loaded at their first
# use (cmake/RuntimeLibraries.cmake).
set(_depends)
foreach(_font "${VORTALUX_DIGITS_FONT}" "${VORTALUX_FALLBACK_FONT}")
  execute_process(COMMAND dpkg-query -S "${_font}" OUTPUT_VARIABLE _owner RESULT_VARIABLE _rc ERROR_QUIET)
  if(_rc EQUAL 0 AND _owner MATCHES "^([^:,]+)")
    list(APPEND _depends "${CMAKE_MATCH_1}")
  else()
    message(WARNING "no package holds ${_font}; the .deb will not depend on it")
  endif()
endforeach()
list(APPEND _depends ${VORTALUX_RUNTIME_PACKAGES})
list(JOIN _depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
include(CPack)
