# Stages the resources the browser program packs, as the browser's file system holds them:
# the pictures, sounds and icons as they are, the game's own faces (Fonts/*.woff2) as TrueType
# (the browser's FreeType reads WOFF2 only with brotli) and the system's faces beside them.
#
#   cmake -DSOURCE=<resources/> -DSTAGE=<folder> -DSYSTEM_FONTS=<face;...> -DWOFF2_DECOMPRESS=<tool>
#         -DSTAMP=<file> -P StageWebResources.cmake
#
# Writes STAMP last, and STAMP.d, the make rule of every file and folder it read: the build
# stages again when one of them changes, comes or goes.
foreach(_arg SOURCE STAGE SYSTEM_FONTS WOFF2_DECOMPRESS STAMP)
  if(NOT DEFINED ${_arg})
    message(FATAL_ERROR "StageWebResources.cmake: -D${_arg}=... is missing")
  endif()
endforeach()

set(_new "${STAGE}.new")
file(REMOVE_RECURSE "${_new}")
file(MAKE_DIRECTORY "${_new}/Fonts")
set(_read "${SOURCE}/Fonts")

foreach(_folder Images Sounds Icons)
  file(GLOB_RECURSE _files LIST_DIRECTORIES true "${SOURCE}/${_folder}/*")
  list(APPEND _read "${SOURCE}/${_folder}" ${_files})
  file(COPY "${SOURCE}/${_folder}" DESTINATION "${_new}")
endforeach()

file(GLOB _faces "${SOURCE}/Fonts/*.woff2")
if(NOT _faces)
  message(FATAL_ERROR "no WOFF2 face in ${SOURCE}/Fonts (scripts/setup fetches them)")
endif()
foreach(_face ${_faces})
  list(APPEND _read "${_face}")
  get_filename_component(_name "${_face}" NAME)
  file(COPY "${_face}" DESTINATION "${_new}/Fonts")
  # woff2_decompress writes the .ttf beside its input.
  execute_process(COMMAND "${WOFF2_DECOMPRESS}" "${_new}/Fonts/${_name}" RESULT_VARIABLE _rc OUTPUT_QUIET)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "woff2_decompress could not convert ${_face}")
  endif()
  file(REMOVE "${_new}/Fonts/${_name}")
endforeach()

foreach(_face ${SYSTEM_FONTS})
  list(APPEND _read "${_face}")
  file(COPY "${_face}" DESTINATION "${_new}/Fonts")
endforeach()

file(REMOVE_RECURSE "${STAGE}")
file(RENAME "${_new}" "${STAGE}")

set(_rule "${STAMP}:")
foreach(_path ${_read})
  string(REPLACE " " "\\ " _path "${_path}")
  string(APPEND _rule " \\\n  ${_path}")
endforeach()
file(WRITE "${STAMP}.d" "${_rule}\n")
file(TOUCH "${STAMP}")
