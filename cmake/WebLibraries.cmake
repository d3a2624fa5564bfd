# The browser build's libraries, built by scripts/web-deps into VORTALUX_WEB_DEPS (a prefix with
# include/ and lib/), under the target names the desktop build finds them by. The desktop-only
# services (SQLite, curl, libnotify) are not compiled for the browser: their targets are empty,
# and the folders' lists leave their sources out of the browser build.
if(NOT VORTALUX_WEB_DEPS OR NOT EXISTS "${VORTALUX_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "VORTALUX_WEB_DEPS must name the prefix scripts/web-deps built")
endif()
set(_deps "${VORTALUX_WEB_DEPS}")

function(vortalux_web_library name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(lib ${ARGN})
    list(APPEND libs "${_deps}/lib/lib${lib}.a")
  endforeach()
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_deps}/include/SDL2;${_deps}/include"
    INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()

vortalux_web_library(PkgConfig::SDL2 SDL2)
vortalux_web_library(PkgConfig::SDL2_IMAGE SDL2_image)
vortalux_web_library(PkgConfig::SDL2_TTF SDL2_ttf freetype)
vortalux_web_library(PkgConfig::SDL2_MIXER SDL2_mixer)
vortalux_web_library(PkgConfig::LIBDEFLATE deflate)
vortalux_web_library(OpenSSL::Crypto crypto)
foreach(_empty SQLite::SQLite3 Threads::Threads PkgConfig::CURL PkgConfig::LIBNOTIFY)
  add_library(${_empty} INTERFACE IMPORTED GLOBAL)
endforeach()
