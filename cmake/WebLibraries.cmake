# The browser build's libraries, built by scripts/web-deps into a prefix with include/ and lib/,
# under the target names the desktop build finds them by. The desktop-only services (SQLite,
# curl, libnotify) are not compiled for the browser: their targets are empty, and the folders'
# lists leave their sources out of the browser build.
#
# scripts/web writes the prefix into VORTALUX_WEB_DEPS_FILE; when it names another (the
# libraries' sources were updated), the build configures itself again.
set(VORTALUX_WEB_DEPS_FILE "" CACHE FILEPATH "the file that names the prefix scripts/web-deps built")
if(NOT EXISTS "${VORTALUX_WEB_DEPS_FILE}")
  message(FATAL_ERROR "VORTALUX_WEB_DEPS_FILE must name the file that names the prefix scripts/web-deps "
                      "built: configure the browser build with scripts/web configure")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VORTALUX_WEB_DEPS_FILE}")
file(STRINGS "${VORTALUX_WEB_DEPS_FILE}" _deps LIMIT_COUNT 1)
if(NOT _deps OR NOT EXISTS "${_deps}/lib/libSDL2.a")
  message(FATAL_ERROR "${VORTALUX_WEB_DEPS_FILE} names no prefix scripts/web-deps built")
endif()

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

# The game's errors are exceptions inside its own code, as on the desktop; coroutines come
# from clang's <experimental/coroutine> here.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
# Debian's emscripten runs its link steps on Node.js with Debian's modules, also when the build
# is run from elsewhere than scripts/web (the browser tests).
if(DEFINED ENV{NODE_PATH})
  set(_node_path "$ENV{NODE_PATH}")
else()
  set(_node_path /usr/share/nodejs)
endif()
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND}" -E env "NODE_PATH=${_node_path}")
