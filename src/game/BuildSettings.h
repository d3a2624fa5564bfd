#pragma once

// What the build tells the game (cmake/BuildSettings.cmake): its store links, its services'
// ids and the cross-promotion service. Every setting is defined once, in the source CMake
// writes (BuildSettings.cpp in the build folder), so that a changed setting rebuilds that one
// file. The game's version is the platform's (platform/BuildSettings.h), which the math tool
// prints too.
namespace game::build {

// The store links: the game's package id, its store page and the publisher's games
// (VORTALUX_APP_ID, VORTALUX_REVIEW_URL, VORTALUX_DEVELOPER_URL), and their web forms for
// where no store app takes them (VORTALUX_REVIEW_WEB_URL, VORTALUX_DEVELOPER_WEB_URL; empty:
// none).
extern const char APP_ID[];
extern const char REVIEW_URL[];
extern const char DEVELOPER_URL[];
extern const char REVIEW_WEB_URL[];
extern const char DEVELOPER_WEB_URL[];

// The cross-promotion service's scheme and host (empty: no promotion is fetched) and the
// game's title key, the maker code and the project id joined by ".".
extern const char CROSS_SERVICE[];
extern const char CROSS_TITLE_KEY[];

// The ad services' ids: the ad units of each platform, the video ads' game ids (7 digits),
// their test mode, and the developers' test devices (separated by commas).
extern const char AD_BANNER_ID_ANDROID[];
extern const char AD_BANNER_ID_IOS[];
extern const char AD_INTERSTITIAL_ID_ANDROID[];
extern const char AD_INTERSTITIAL_ID_IOS[];
extern const char AD_REWARDED_ID_ANDROID[];
extern const char AD_REWARDED_ID_IOS[];
extern const char VIDEO_GAME_ID_ANDROID[];
extern const char VIDEO_GAME_ID_IOS[];
extern const bool VIDEO_TEST_MODE;
extern const char AD_TEST_DEVICE_IDS[];

// The games service's ids (VORTALUX_GPGS_*): one leaderboard and nine achievements in
// win-type order.
extern const char GPGS_LEADERBOARD_TOTAL_WINNINGS[];
extern const char GPGS_ACHIEVEMENT_TRIPLE_DIAMOND[];
extern const char GPGS_ACHIEVEMENT_ANY_DIAMOND[];
extern const char GPGS_ACHIEVEMENT_RED_SEVEN[];
extern const char GPGS_ACHIEVEMENT_PURPLE_SEVEN[];
extern const char GPGS_ACHIEVEMENT_ANY_SEVEN[];
extern const char GPGS_ACHIEVEMENT_TRIPLE_BAR[];
extern const char GPGS_ACHIEVEMENT_DOUBLE_BAR[];
extern const char GPGS_ACHIEVEMENT_SINGLE_BAR[];
extern const char GPGS_ACHIEVEMENT_CHERRY[];

}  // namespace game::build
