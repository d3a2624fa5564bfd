# Writes the package's changelog (Debian's changelog format) from CHANGELOG.md: one entry per
# "## VERSION (YYYY-MM-DD)" section, its "- " items as the entry's items, signed by the
# package's maintainer on the section's date.
#
#   cmake -DINPUT=<CHANGELOG.md> -DOUTPUT=<changelog> -DPACKAGE=<name> -DMAINTAINER=<who>
#         -P DebianChangelog.cmake
foreach(_arg INPUT OUTPUT PACKAGE MAINTAINER)
  if(NOT DEFINED ${_arg})
    message(FATAL_ERROR "DebianChangelog.cmake: -D${_arg}=... is missing")
  endif()
endforeach()

file(STRINGS "${INPUT}" _lines ENCODING UTF-8)
set(_out "")
set(_open FALSE)
set(_sign "")
set(_entries 0)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^## ([0-9][0-9A-Za-z.+~-]*) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    set(_version "${CMAKE_MATCH_1}")
    set(_date "${CMAKE_MATCH_2}")
    # The section's date at noon UTC, in the form the format asks for (RFC 5322).
    execute_process(COMMAND date -u -R -d "${_date} 12:00:00 UTC" OUTPUT_VARIABLE _when
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "${INPUT}: ${_date} is no date")
    endif()
    string(APPEND _out "${_sign}${PACKAGE} (${_version}) unstable; urgency=medium\n\n")
    set(_sign "\n -- ${MAINTAINER}  ${_when}\n\n")
    set(_open TRUE)
    math(EXPR _entries "${_entries} + 1")
  elseif(_open AND _line MATCHES "^- (.*)$")
    string(APPEND _out "  * ${CMAKE_MATCH_1}\n")
  elseif(_open AND _line MATCHES "^  +(.*)$")
    string(APPEND _out "    ${CMAKE_MATCH_1}\n")
  elseif(_open AND _line MATCHES "^#")
    set(_open FALSE)
  endif()
endforeach()
if(_entries EQUAL 0)
  message(FATAL_ERROR "${INPUT}: no \"## VERSION (YYYY-MM-DD)\" section")
endif()
string(REGEX REPLACE "\n\n$" "\n" _sign "${_sign}")
file(WRITE "${OUTPUT}" "${_out}${_sign}")
