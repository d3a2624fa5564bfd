# The build settings: the store's key material, the services' ids, the store links, the
# cross-promotion service and the system's fonts, each a CMake cache entry (cmake -DNAME=VALUE),
# with the version (project() in CMakeLists.txt), the folders a program finds its resources in
# and the ABI names of the libraries loaded at their first use. They are written into one
# source, BuildSettings.cpp in the build folder (from src/BuildSettings.cpp.in), which each
# layer reads through its own header (engine/, platform/ and game/BuildSettings.h): a changed
# setting rebuilds that one file, and no compile definition carries a setting.

# Key material of the encrypted preference store. These must never change between
# versions: a change makes every stored entry read as its default.
set(VORTALUX_PREFS_SALT "5a3c9e17b2d4f608" CACHE STRING "8-byte derivation salt, 16 hex digits")
set(VORTALUX_PREFS_KEY_PASSPHRASE "k7q2vx9m4rt1wz8pn3hd6yc0bf5sj2ag7" CACHE STRING "key-name passphrase, 33 characters")
set(VORTALUX_PREFS_VALUE_PASSPHRASE "v4n8c1xe6tq9ml3zr7wk2hp5dy0bs8fu1" CACHE STRING "value passphrase, 33 characters")

if(NOT VORTALUX_PREFS_SALT MATCHES "^[0-9A-Fa-f]+$")
  message(FATAL_ERROR "VORTALUX_PREFS_SALT must be 16 hexadecimal digits")
endif()
foreach(_passphrase VORTALUX_PREFS_KEY_PASSPHRASE VORTALUX_PREFS_VALUE_PASSPHRASE)
  if(NOT ${_passphrase} MATCHES "^[a-z0-9]+$")
    message(FATAL_ERROR "${_passphrase} must be 33 lowercase letters and digits")
  endif()
endforeach()
string(LENGTH "${VORTALUX_PREFS_SALT}" _salt_len)
string(LENGTH "${VORTALUX_PREFS_KEY_PASSPHRASE}" _kp_len)
string(LENGTH "${VORTALUX_PREFS_VALUE_PASSPHRASE}" _vp_len)
if(NOT _salt_len EQUAL 16 OR NOT _kp_len EQUAL 33 OR NOT _vp_len EQUAL 33)
  message(FATAL_ERROR "store key settings: salt must be 16 hex digits, passphrases 33 characters")
endif()

# The cross-promotion web service: its scheme and host (empty: no promotion is fetched) and
# the game's title key, the maker code and the project id joined by ".".
set(VORTALUX_CROSS_SERVICE "" CACHE STRING "scheme and host of the cross-promotion service, e.g. https://cross.example.com")
set(VORTALUX_DEVELOPER_CODE "vtx" CACHE STRING "maker code of the cross-promotion title key (DEVELOPER_CODE)")
set(VORTALUX_PROJECT_ID "vortalux" CACHE STRING "project id of the cross-promotion title key (PROJECT_ID)")

# Ids the games service gives this game (GPGSIds): one leaderboard and nine achievements in
# win-type order. The desktop's local profile keys its records by them.
set(VORTALUX_GAMES_IDS
  leaderboard_total_winnings achievement_triple_diamond achievement_any_diamond achievement_red_seven
  achievement_purple_seven achievement_any_seven achievement_triple_bar achievement_double_bar
  achievement_single_bar achievement_cherry)
foreach(_games_id ${VORTALUX_GAMES_IDS})
  string(TOUPPER "${_games_id}" _games_setting)
  set(VORTALUX_GPGS_${_games_setting} "${_games_id}" CACHE STRING "games-service id of ${_games_id}")
  if(NOT VORTALUX_GPGS_${_games_setting} MATCHES "^[A-Za-z0-9_.-]+$")
    message(FATAL_ERROR "VORTALUX_GPGS_${_games_setting}: an id of letters, digits, '_', '.' or '-'")
  endif()
endforeach()

# Identifiers the ad services gave this game (ad unit ids in the primary ad SDK's own form,
# the video ad SDK's 7-digit game ids) and the developers' test devices (comma list).
set(VORTALUX_AD_BANNER_ID_ANDROID "ca-app-pub-7361924058213946/4102938475" CACHE STRING "banner ad unit id, Android")
set(VORTALUX_AD_BANNER_ID_IOS "ca-app-pub-7361924058213946/8815027364" CACHE STRING "banner ad unit id, iOS")
set(VORTALUX_AD_INTERSTITIAL_ID_ANDROID "ca-app-pub-7361924058213946/2291837465" CACHE STRING "interstitial ad unit id, Android")
set(VORTALUX_AD_INTERSTITIAL_ID_IOS "ca-app-pub-7361924058213946/6620394817" CACHE STRING "interstitial ad unit id, iOS")
set(VORTALUX_AD_REWARDED_ID_ANDROID "ca-app-pub-7361924058213946/5378201946" CACHE STRING "rewarded ad unit id, Android")
set(VORTALUX_AD_REWARDED_ID_IOS "ca-app-pub-7361924058213946/9047162835" CACHE STRING "rewarded ad unit id, iOS")
set(VORTALUX_VIDEO_GAME_ID_ANDROID "5402817" CACHE STRING "video ad game id, Android (7 digits)")
set(VORTALUX_VIDEO_GAME_ID_IOS "5402816" CACHE STRING "video ad game id, iOS (7 digits)")
option(VORTALUX_VIDEO_TEST_MODE "Initialise the video ad SDK in test mode" OFF)
set(VORTALUX_AD_TEST_DEVICE_IDS "" CACHE STRING "test device ids, separated by commas")
foreach(_game_id IN ITEMS "${VORTALUX_VIDEO_GAME_ID_ANDROID}" "${VORTALUX_VIDEO_GAME_ID_IOS}")
  if(NOT _game_id MATCHES "^[0-9][0-9][0-9][0-9][0-9][0-9][0-9]$")
    message(FATAL_ERROR "video ad game ids are 7 digits, got \"${_game_id}\"")
  endif()
endforeach()

# The game's store links: its own page (the review button and prompt) and the publisher's list.
set(VORTALUX_APP_ID "com.vortalux.classicslots" CACHE STRING "the game's package id in the store")
set(VORTALUX_REVIEW_URL "market://details?id=${VORTALUX_APP_ID}" CACHE STRING "the game's store page")
set(VORTALUX_DEVELOPER_URL "market://search?q=pub:Vortalux" CACHE STRING "the publisher's games in the store")
# Their web forms, opened where no store app takes the addresses above (the desktop); empty:
# none, and a press tells the player that the store can't be opened on this device.
set(VORTALUX_REVIEW_WEB_URL "https://play.google.com/store/apps/details?id=${VORTALUX_APP_ID}" CACHE STRING
    "the game's store page on the web")
set(VORTALUX_DEVELOPER_WEB_URL "https://play.google.com/store/search?q=pub:Vortalux" CACHE STRING
    "the publisher's games in the store, on the web")

# The faces the game takes from the system (Debian's fonts-dseg and fonts-dejavu-core, which
# scripts/setup installs): the counters' digits and the face that draws whatever a label's own
# face lacks. The desktop reads them where they are, the browser build packs them with its
# resources, and the .deb depends on the packages that hold them.
set(VORTALUX_DIGITS_FONT "/usr/share/fonts/truetype/dseg/DSEG7Classic-Bold.ttf" CACHE FILEPATH
    "the system's face of the counters' digits")
set(VORTALUX_FALLBACK_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" CACHE FILEPATH
    "the system's face for what the game's own faces lack")
foreach(_font VORTALUX_DIGITS_FONT VORTALUX_FALLBACK_FONT)
  if(NOT EXISTS "${${_font}}")
    message(FATAL_ERROR "${_font}: no ${${_font}} (scripts/setup installs the package that holds it)")
  endif()
endforeach()

# Where a program finds its resources: beside itself (../share/vortalux), else, for the build
# folder's programs, in the checkout through the link the build folder holds, else under the
# install prefix. The checkout's and the build folder's paths are in no program.
set(_install_resources "${CMAKE_INSTALL_FULL_DATADIR}/vortalux")
if(NOT EMSCRIPTEN)
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/resources" "${CMAKE_BINARY_DIR}/checkout-resources" SYMBOLIC)
endif()

# The source of the settings, as C++ literals: cxx_<NAME> for NAME of src/BuildSettings.cpp.in.
function(vortalux_setting name value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(cxx_${name} "\"${value}\"" PARENT_SCOPE)
endfunction()
vortalux_setting(INSTALL_RESOURCE_DIR "${_install_resources}")
vortalux_setting(DIGITS_FONT "${VORTALUX_DIGITS_FONT}")
vortalux_setting(FALLBACK_FONT "${VORTALUX_FALLBACK_FONT}")
# Set by cmake/Libraries.cmake on the desktop; the browser links its mixer and has no others.
vortalux_setting(MIXER_SONAME "${VORTALUX_SDL2_MIXER_SONAME}")
vortalux_setting(CURL_SONAME "${VORTALUX_CURL_SONAME}")
vortalux_setting(NOTIFY_SONAME "${VORTALUX_LIBNOTIFY_SONAME}")

vortalux_setting(VERSION "${PROJECT_VERSION}")
vortalux_setting(PREFS_SALT "${VORTALUX_PREFS_SALT}")
vortalux_setting(PREFS_KEY_PASSPHRASE "${VORTALUX_PREFS_KEY_PASSPHRASE}")
vortalux_setting(PREFS_VALUE_PASSPHRASE "${VORTALUX_PREFS_VALUE_PASSPHRASE}")

foreach(_name APP_ID REVIEW_URL DEVELOPER_URL REVIEW_WEB_URL DEVELOPER_WEB_URL CROSS_SERVICE
              AD_BANNER_ID_ANDROID AD_BANNER_ID_IOS AD_INTERSTITIAL_ID_ANDROID AD_INTERSTITIAL_ID_IOS
              AD_REWARDED_ID_ANDROID AD_REWARDED_ID_IOS VIDEO_GAME_ID_ANDROID VIDEO_GAME_ID_IOS
              AD_TEST_DEVICE_IDS)
  vortalux_setting(${_name} "${VORTALUX_${_name}}")
endforeach()
vortalux_setting(CROSS_TITLE_KEY "${VORTALUX_DEVELOPER_CODE}.${VORTALUX_PROJECT_ID}")
if(VORTALUX_VIDEO_TEST_MODE)
  set(cxx_VIDEO_TEST_MODE true)
else()
  set(cxx_VIDEO_TEST_MODE false)
endif()
foreach(_games_id ${VORTALUX_GAMES_IDS})
  string(TOUPPER "${_games_id}" _games_setting)
  vortalux_setting(GPGS_${_games_setting} "${VORTALUX_GPGS_${_games_setting}}")
endforeach()

# Written only when a setting changed: nothing else is rebuilt.
configure_file(src/BuildSettings.cpp.in "${CMAKE_BINARY_DIR}/generated/BuildSettings.cpp" @ONLY)
add_library(vortalux_build_settings STATIC "${CMAKE_BINARY_DIR}/generated/BuildSettings.cpp")
target_include_directories(vortalux_build_settings PUBLIC "${PROJECT_SOURCE_DIR}/src")
target_link_libraries(vortalux_build_settings PRIVATE vortalux_warnings)
