# The build settings: the store's key material, the services' ids, the store links and the
# cross-promotion service, each a CMake cache entry (cmake -DNAME=VALUE).

# Key material of the encrypted preference store. These must never change between
# versions: a change makes every stored entry read as its default.
set(VORTALUX_PREFS_SALT "5a3c9e17b2d4f608" CACHE STRING "8-byte derivation salt, 16 hex digits")
set(VORTALUX_PREFS_KEY_PASSPHRASE "k7q2vx9m4rt1wz8pn3hd6yc0bf5sj2ag7" CACHE STRING "key-name passphrase, 33 characters")
set(VORTALUX_PREFS_VALUE_PASSPHRASE "v4n8c1xe6tq9ml3zr7wk2hp5dy0bs8fu1" CACHE STRING "value passphrase, 33 characters")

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
set(VORTALUX_GAMES_DEFINITIONS)
foreach(_games_id ${VORTALUX_GAMES_IDS})
  string(TOUPPER "${_games_id}" _games_setting)
  set(VORTALUX_GPGS_${_games_setting} "${_games_id}" CACHE STRING "games-service id of ${_games_id}")
  if(NOT VORTALUX_GPGS_${_games_setting} MATCHES "^[A-Za-z0-9_.-]+$")
    message(FATAL_ERROR "VORTALUX_GPGS_${_games_setting}: an id of letters, digits, '_', '.' or '-'")
  endif()
  list(APPEND VORTALUX_GAMES_DEFINITIONS VORTALUX_GPGS_${_games_setting}="${VORTALUX_GPGS_${_games_setting}}")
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
if(VORTALUX_VIDEO_TEST_MODE)
  set(_video_test_mode true)
else()
  set(_video_test_mode false)
endif()

# The game's store links: its own page (the review button and prompt) and the publisher's list.
set(VORTALUX_APP_ID "com.vortalux.classicslots" CACHE STRING "the game's package id in the store")
set(VORTALUX_REVIEW_URL "market://details?id=${VORTALUX_APP_ID}" CACHE STRING "the game's store page")
set(VORTALUX_DEVELOPER_URL "market://search?q=pub:Vortalux" CACHE STRING "the publisher's games in the store")
# Their web forms, opened where no store app takes the addresses above (the desktop); empty:
# none, and a press tells the player that the store can't be opened on this computer.
set(VORTALUX_REVIEW_WEB_URL "https://play.google.com/store/apps/details?id=${VORTALUX_APP_ID}" CACHE STRING
    "the game's store page on the web")
set(VORTALUX_DEVELOPER_WEB_URL "https://play.google.com/store/search?q=pub:Vortalux" CACHE STRING
    "the publisher's games in the store, on the web")
