# The game as installed software: an FHS layout (games/, share/vortalux/, the desktop entry,
# icons, AppStream metadata, the man pages, share/doc/vortalux/) and a .deb built by CPack
# (`make package`).

set(VORTALUX_RELEASE_DATE "2026-12-25" CACHE STRING "release date of this version (metadata, man page)")
# The web addresses: empty ones are left out of the metadata (no page, no screenshots) rather
# than naming a host that is not the game's.
set(VORTALUX_HOMEPAGE "" CACHE STRING "the game's web page, for the package metadata (empty: none)")
set(VORTALUX_SCREENSHOT_URL "" CACHE STRING
  "where the screenshots named in the AppStream metadata are published, the pictures of docs/ (empty: none)")
# A build folder configured before keeps the example addresses these settings once had.
foreach(_setting VORTALUX_HOMEPAGE VORTALUX_SCREENSHOT_URL)
  if(${_setting} MATCHES "^https://vortalux\\.example")
    set(${_setting} "" CACHE STRING "" FORCE)
  endif()
endforeach()
set(VORTALUX_PACKAGE_MAINTAINER "VORTALUX developers <dev@vortalux.invalid>" CACHE STRING
  "the package's maintainer, \"Name <address>\"")
if(NOT VORTALUX_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "VORTALUX_PACKAGE_MAINTAINER: \"Name <address>\", got \"${VORTALUX_PACKAGE_MAINTAINER}\"")
endif()
# Programs where Debian puts games (/usr/games); their resources stay in share/vortalux.
set(VORTALUX_INSTALL_GAMESDIR games)

set(_desktop_out ${CMAKE_BINARY_DIR}/desktop)
set(VORTALUX_DESKTOP_FILE ${_desktop_out}/${VORTALUX_APP_ID}.desktop)
set(VORTALUX_METAINFO_FILE ${_desktop_out}/${VORTALUX_APP_ID}.metainfo.xml)
configure_file(desktop/vortalux.desktop.in ${VORTALUX_DESKTOP_FILE} @ONLY)
execute_process(COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${CMAKE_SOURCE_DIR}/desktop/vortalux.metainfo.xml.in
                        -DOUTPUT=${VORTALUX_METAINFO_FILE} -DAPP_ID=${VORTALUX_APP_ID} -DVERSION=${PROJECT_VERSION}
                        -DRELEASE_DATE=${VORTALUX_RELEASE_DATE} -DHOMEPAGE=${VORTALUX_HOMEPAGE}
                        -DSCREENSHOT_URL=${VORTALUX_SCREENSHOT_URL} -P ${CMAKE_SOURCE_DIR}/cmake/WriteMetainfo.cmake
                RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "the AppStream metadata could not be written")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/desktop/vortalux.metainfo.xml.in ${CMAKE_SOURCE_DIR}/cmake/WriteMetainfo.cmake)
configure_file(desktop/vortalux.6.in ${_desktop_out}/vortalux.6.template @ONLY)
configure_file(desktop/vortalux-sim.6.in ${_desktop_out}/vortalux-sim.6.template @ONLY)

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
# The man pages' options and keys are the programs' own --help, so the two never differ.
set(_man_pages)
foreach(_program vortalux vortalux-sim)
  add_custom_command(OUTPUT ${_desktop_out}/${_program}.6
    COMMAND man_page ${_desktop_out}/${_program}.6.template $<TARGET_FILE:${_program}> ${_desktop_out}/${_program}.6
    DEPENDS man_page ${_program} ${_desktop_out}/${_program}.6.template
    COMMENT "Writing the man page from ${_program} --help" VERBATIM)
  add_custom_command(OUTPUT ${_desktop_out}/${_program}.6.gz
    COMMAND gzip -9nkf ${_desktop_out}/${_program}.6
    DEPENDS ${_desktop_out}/${_program}.6 VERBATIM)
  list(APPEND _man_pages ${_desktop_out}/${_program}.6.gz)
endforeach()
# The package's changelog, made from CHANGELOG.md in Debian's form, and its copyright file.
add_custom_command(OUTPUT ${_desktop_out}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/CHANGELOG.md -DOUTPUT=${_desktop_out}/changelog
          -DPACKAGE=vortalux "-DMAINTAINER=${VORTALUX_PACKAGE_MAINTAINER}" -P ${CMAKE_SOURCE_DIR}/cmake/DebianChangelog.cmake
  COMMAND gzip -9nf ${_desktop_out}/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/cmake/DebianChangelog.cmake
  COMMENT "Writing the package's changelog from CHANGELOG.md" VERBATIM)
add_custom_target(vortalux_desktop_files ALL DEPENDS ${_icon_pngs} ${_man_pages} ${_desktop_out}/changelog.gz)

install(TARGETS vortalux vortalux-sim RUNTIME DESTINATION ${VORTALUX_INSTALL_GAMESDIR})
# A stripped install (the package's) also drops the compilers' notes (.comment), as Debian's
# own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(_program vortalux vortalux-sim)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VORTALUX_INSTALL_GAMESDIR}/\${_program}\"
                      RESULT_VARIABLE _rc)
      if(NOT _rc EQUAL 0)
        message(FATAL_ERROR \"objcopy could not drop .comment from \${_program}\")
      endif()
    endforeach()
  endif()")
# Pictures, sounds, icons and the fonts scripts/setup fetched.
install(DIRECTORY resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vortalux PATTERN README.md EXCLUDE)
install(FILES ${VORTALUX_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VORTALUX_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VORTALUX_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(DIRECTORY ${_desktop_out}/hicolor/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES desktop/copyright ${_desktop_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES desktop/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vortalux)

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
if(VORTALUX_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VORTALUX_HOMEPAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl only recommends the CA store, without which the promotion's HTTPS requests fail;
# links open through xdg-open; reminders need a notification daemon.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "notification-daemon")
# The same .deb from the same files: every file's time is the last commit's
# (SOURCE_DATE_EPOCH), set when cpack runs (cmake/PackageTimes.cmake.in).
configure_file(cmake/PackageTimes.cmake.in ${CMAKE_BINARY_DIR}/PackageTimes.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/PackageTimes.cmake)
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
