# The libraries the game builds on: Debian's packages on the desktop; in the browser build,
# those scripts/web-deps built, under the same target names (cmake/WebLibraries.cmake).
if(EMSCRIPTEN)
  include(cmake/WebLibraries.cmake)
  return()
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
find_package(SQLite3 REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(LIBNOTIFY REQUIRED IMPORTED_TARGET libnotify)
find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
# Debian builds cpp-httplib as a library: the tests' loopback server links it.
pkg_check_modules(CPP_HTTPLIB IMPORTED_TARGET cpp-httplib)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)  # screenshots, compressed fast
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)  # downloaded pictures, within a budget

# The sound mixer, libcurl (the promotion's requests) and libnotify (the desktop's
# notifications) are loaded at their first use (engine/RuntimeLibrary.h): a start does not pay
# for them. The browser build links its mixer and has neither of the others.
include(cmake/RuntimeLibraries.cmake)
vortalux_runtime_library(SDL2_MIXER libSDL2_mixer)
vortalux_runtime_library(CURL libcurl)
vortalux_runtime_library(LIBNOTIFY libnotify)
