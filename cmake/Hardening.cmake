# How the desktop's programs are compiled and linked beyond the build type: Debian's hardening
# flags for C++ (what dpkg-buildflags gives: fortified calls, stack protector and clash
# protection, control-flow protection, format checks, read-only relocations bound at start),
# since the game decodes pictures and text fetched from the web; with VORTALUX_SANITIZE also
# the address and undefined-behaviour sanitizers for the tests (`make test-sanitize`), which
# stop at their first report. The sanitized programs keep the hardening, so that the tests of
# the installed programs hold for them too.
include(CheckCXXCompilerFlag)

option(VORTALUX_SANITIZE "Build with -fsanitize=address,undefined, stopping at the first report" OFF)

if(VORTALUX_SANITIZE)
  set(_sanitize -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${_sanitize})
  add_link_options(${_sanitize})
  # The sanitizers' reports name the sources by their paths in the checkout (GCC 12 still
  # keeps the full paths of headers in UBSan's records: a sanitized program is no package).
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
endif()

set(_hardening -fstack-protector-strong -Wformat -Werror=format-security)
foreach(_flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "VORTALUX_HAS${_flag}" _known)
  check_cxx_compiler_flag(${_flag} ${_known})
  if(${_known})
    list(APPEND _hardening ${_flag})
  endif()
endforeach()
add_compile_options(${_hardening})
# Fortified calls need the optimiser; a Debug build (-O0) has none to fortify.
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
add_link_options(-Wl,-z,relro -Wl,-z,now)
