# Lays the browser build's site out: our page, manifest, icons and service worker around the
# program emcc wrote. The files of one build lie in a folder named by their contents,
# builds/BUILD/, which index.html names: a page loads the files of the one build it names,
# also while a new build is put up. The build's name changes with the contents of its files,
# which makes the browser install the new service worker when a new build is served.
#
#   cmake -DWEB=<web/> -DPROGRAM=<folder of vortalux.js, .wasm, .data> -DICONS=<folder of
#         icon-192.png, icon-512.png> -DOUTSIDE_TEXT=<src/engine/OutsideText.h> -DSITE=<folder>
#         -P AssembleWebSite.cmake
foreach(_arg WEB PROGRAM ICONS OUTSIDE_TEXT SITE)
  if(NOT DEFINED ${_arg})
    message(FATAL_ERROR "AssembleWebSite.cmake: -D${_arg}=... is missing")
  endif()
endforeach()

set(_new "${SITE}.new")
file(REMOVE_RECURSE "${_new}")
file(MAKE_DIRECTORY "${_new}/icons" "${_new}/build")
file(COPY "${WEB}/index.html" "${WEB}/sw.js" "${WEB}/manifest.webmanifest" DESTINATION "${_new}")
# One build's files: the page's own from web/, then the program emcc wrote.
set(_page_build_files vortalux-page.js vortalux-page.css vortalux-access.js vortalux-access.css vortalux-sound.js)
set(_program_files vortalux.js vortalux.wasm vortalux.data)
set(_build_files ${_page_build_files} ${_program_files})
list(TRANSFORM _page_build_files PREPEND "${WEB}/" OUTPUT_VARIABLE _page_build_paths)
list(TRANSFORM _program_files PREPEND "${PROGRAM}/" OUTPUT_VARIABLE _program_paths)
file(COPY ${_page_build_paths} ${_program_paths} DESTINATION "${_new}/build")
file(COPY "${ICONS}/icon-192.png" "${ICONS}/icon-512.png" DESTINATION "${_new}/icons")

# The page shows as much of a text from outside as the game's own lines do.
file(STRINGS "${OUTSIDE_TEXT}" _shown REGEX "^inline constexpr size_t OUTSIDE_TEXT_SHOWN = [0-9]+;")
if(NOT _shown MATCHES "= ([0-9]+)")
  message(FATAL_ERROR "no OUTSIDE_TEXT_SHOWN in ${OUTSIDE_TEXT}")
endif()
set(_shown "${CMAKE_MATCH_1}")
# The loading bar counts the large files' bytes against their sizes as they are.
file(SIZE "${_new}/build/vortalux.wasm" _wasm_bytes)
file(SIZE "${_new}/build/vortalux.data" _data_bytes)
file(READ "${_new}/build/vortalux-page.js" _page)
string(REPLACE "@OUTSIDE_TEXT_SHOWN@" "${_shown}" _page "${_page}")
string(REPLACE "@FILE_BYTES@" "{ \"vortalux.wasm\": ${_wasm_bytes}, \"vortalux.data\": ${_data_bytes} }" _page "${_page}")
file(WRITE "${_new}/build/vortalux-page.js" "${_page}")

set(_site_files index.html manifest.webmanifest icons/icon-192.png icons/icon-512.png)
list(TRANSFORM _site_files PREPEND "${_new}/" OUTPUT_VARIABLE _hashed_site)
list(TRANSFORM _build_files PREPEND "${_new}/build/" OUTPUT_VARIABLE _hashed_build)
set(_hashed ${_hashed_site} ${_hashed_build})
execute_process(COMMAND "${CMAKE_COMMAND}" -E cat ${_hashed} OUTPUT_FILE "${_new}.contents" RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "could not read the site's files")
endif()
file(SHA256 "${_new}.contents" _hash)
file(REMOVE "${_new}.contents")
string(SUBSTRING "${_hash}" 0 12 _build)
file(MAKE_DIRECTORY "${_new}/builds")
file(RENAME "${_new}/build" "${_new}/builds/${_build}")

# The service worker keeps this build's files; the page names the build's folder.
list(TRANSFORM _build_files PREPEND "builds/${_build}/" OUTPUT_VARIABLE _served_build)
set(_list ${_site_files} ${_served_build})
list(TRANSFORM _list REPLACE "^(.+)$" "\"\\1\"")
list(JOIN _list "," _list)
foreach(_page sw.js index.html)
  file(READ "${_new}/${_page}" _text)
  string(REPLACE "@BUILD@" "${_build}" _text "${_text}")
  string(REPLACE "@FILES@" "${_list}" _text "${_text}")
  file(WRITE "${_new}/${_page}" "${_text}")
endforeach()

file(REMOVE_RECURSE "${SITE}")
file(RENAME "${_new}" "${SITE}")

file(GLOB_RECURSE _laid_out "${SITE}/*")
set(_bytes 0)
foreach(_file ${_laid_out})
  file(SIZE "${_file}" _size)
  math(EXPR _bytes "${_bytes} + ${_size}")
endforeach()
math(EXPR _tenths "${_bytes} * 10 / 1000000")
math(EXPR _whole "${_tenths} / 10")
math(EXPR _tenth "${_tenths} % 10")
message(STATUS "site in ${SITE} (${_whole}.${_tenth} MB, build ${_build})")
