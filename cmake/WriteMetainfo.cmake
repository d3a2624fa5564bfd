# Writes the AppStream metadata from desktop/vortalux.metainfo.xml.in. The homepage and the
# screenshots are entries only when their addresses are set: an unset one is left out rather
# than naming a host that is not the game's.
#
#   cmake -DTEMPLATE=<in> -DOUTPUT=<xml> -DAPP_ID=<id> -DVERSION=<v> -DRELEASE_DATE=<date>
#         [-DHOMEPAGE=<url>] [-DSCREENSHOT_URL=<url>] -P WriteMetainfo.cmake
foreach(_arg TEMPLATE OUTPUT APP_ID VERSION RELEASE_DATE)
  if(NOT DEFINED ${_arg})
    message(FATAL_ERROR "WriteMetainfo.cmake: -D${_arg}=... is missing")
  endif()
endforeach()
foreach(_url HOMEPAGE SCREENSHOT_URL)
  if(${_url} AND NOT ${_url} MATCHES "^https://[^<>&\" ]+$")
    message(FATAL_ERROR "${_url}: an https:// address without <, >, & or quotes, got \"${${_url}}\"")
  endif()
endforeach()

set(HOMEPAGE_ENTRY "")
if(HOMEPAGE)
  set(HOMEPAGE_ENTRY "\n  <url type=\"homepage\">${HOMEPAGE}</url>")
endif()
# The screenshots are the pictures of docs/, published under SCREENSHOT_URL.
set(SCREENSHOT_ENTRIES "")
if(SCREENSHOT_URL)
  set(_shots "")
  foreach(_shot "default|start-640x1136.png|The machine ready to spin"
                "-|paytable-640x1136.png|The pay table of every symbol and line"
                "-|win-coins.png|Coins rain on a big win"
                "-|free-summary.png|The summary of a round of free games")
    string(REPLACE "|" ";" _shot "${_shot}")
    list(GET _shot 0 _type)
    list(GET _shot 1 _file)
    list(GET _shot 2 _caption)
    if(_type STREQUAL "-")
      set(_type "")
    else()
      set(_type " type=\"${_type}\"")
    endif()
    string(APPEND _shots "\n    <screenshot${_type}>\n      <caption>${_caption}</caption>"
                         "\n      <image>${SCREENSHOT_URL}/${_file}</image>\n    </screenshot>")
  endforeach()
  set(SCREENSHOT_ENTRIES "\n  <screenshots>${_shots}\n  </screenshots>")
endif()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
