# The browser build's libraries, built by scripts/web-deps into VORTALUX_WEB_DEPS (a prefix with
# include/ and lib/), under the target names the desktop build finds them by. The desktop-only
# services (SQLite, curl, libnotify) are not compiled for the browser: their targets are empty
# and their sources are left out of the platform library (vortalux_drop_desktop_only_sources).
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

# Platform sources of the desktop's own services, which the browser has its forms of: those
# that include the desktop's SQLite, curl or libnotify headers (or the SQLite file's own
# header), found by their text so that a new one is left out without a list to keep.
set(VORTALUX_DESKTOP_ONLY_INCLUDES
  "^#include <(sqlite3\\.h|curl/|libnotify/)" "^#include \"platform/store/Sqlite(File|SettingsStore)\\.h\"")

function(vortalux_drop_desktop_only_sources list_name)
  set(kept)
  foreach(src ${${list_name}})
    # Looked at again when the file changes (an include added).
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${src}")
    set(drop FALSE)
    foreach(pattern ${VORTALUX_DESKTOP_ONLY_INCLUDES})
      file(STRINGS "${src}" hits REGEX "${pattern}")
      if(hits)
        set(drop TRUE)
      endif()
    endforeach()
    if(NOT drop)
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(${list_name} ${kept} PARENT_SCOPE)
endfunction()
