# The browser's program: the same engine, game and services as the desktop's, with the app's
# browser front end (src/app/web/) in place of the window's. scripts/web links it into
# vortalux.js + vortalux.wasm + vortalux.data (the resources, packed from
# VORTALUX_WEB_RESOURCES) and lays the site out around them with web/.
file(GLOB WEB_APP_SOURCES CONFIGURE_DEPENDS src/app/web/*.cpp)
# The app's pieces that are not the desktop's own (window, data-folder lock, curl, SQLite).
set(VORTALUX_WEB_SHARED_APP_SOURCES Options Script StoreDump AppLoop ScriptHooks RunSettings PlatformServices GameSession)
foreach(_name ${VORTALUX_WEB_SHARED_APP_SOURCES})
  list(APPEND WEB_APP_SOURCES src/app/${_name}.cpp)
endforeach()

file(WRITE "${CMAKE_BINARY_DIR}/web-library-functions.json" "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
add_executable(vortalux_web ${WEB_APP_SOURCES})
set_target_properties(vortalux_web PROPERTIES OUTPUT_NAME vortalux SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/web")
target_link_libraries(vortalux_web PRIVATE vortalux_game vortalux_warnings)
if(NOT VORTALUX_WEB_RESOURCES)
  message(FATAL_ERROR "VORTALUX_WEB_RESOURCES must name the resources folder to pack")
endif()
target_link_options(vortalux_web PRIVATE
  -fexceptions
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864
  -sTOTAL_STACK=1048576
  -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  # SDL's sound asks for these: the sound starts at the page's first tap or key. (From a
  # file: their names start with a dollar sign, which no shell should see.)
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web-library-functions.json"
  --preload-file "${VORTALUX_WEB_RESOURCES}@/resources")
set_property(TARGET vortalux_web APPEND PROPERTY LINK_DEPENDS "${VORTALUX_WEB_RESOURCES}/.stamp")
