#pragma once
#include <array>
#include <string>

#include "platform/BuildSettings.h"

// Every key the game stores, named once. The stored names are digests of these texts, so a
// changed text loses the entry: they never change between versions.
namespace keys {

// The game's version, from the build's project version, as it appears in keys that hold it
// (the review answer is asked again for every version).
inline constexpr const char* VERSION = platform::build::VERSION;

inline constexpr const char* CREDIT = "Credit";
inline constexpr const char* BET = "Bet";
inline constexpr const char* LINES_PLAYED = "Payline";  // the lines played
inline constexpr const char* FREE_TOTAL = "FreeTotal";
inline constexpr const char* FREE_LEFT = "FreeLeft";
inline constexpr const char* PLAY_COUNT = "PlayCount";
inline constexpr const char* SCATTER_COUNT = "ScatterCount";
inline constexpr const char* WIN_ALL = "WinAll";
inline constexpr const char* REEL_STOPS = "Reel";  // the three stops, "s0|s1|s2"
inline constexpr const char* OPEN_COUNT = "OpenCount";
inline constexpr const char* IS_SOUND = "isSound";
// The version is a build setting, compiled in one place: this key is made from it when the
// program starts (StoredKeys.cpp).
extern const std::string IS_REVIEW;
inline constexpr const char* HOURLY = "hourly";
inline constexpr const char* DAILY = "daily";
inline constexpr const char* BANNER = "banner";
inline constexpr const char* AUTHENTICATED = "Authenticated";
inline constexpr const char* BIG_WIN = "BigWin";      // the biggest single win, written by the settlement
inline constexpr const char* WON_TYPES = "WonTypes";  // win types 1…9 ever won, bit n = type n
inline constexpr const char* FREE_SERIES = "FreeSeries";  // free-game series played to their end
// A spin paid for and drawn but not settled yet (game/save/UnfinishedSpin.h).
inline constexpr const char* UNFINISHED_SPIN = "UnfinishedSpin";

}  // namespace keys

// Every key the game stores, for tools that show the store decoded (StoredKeys.cpp).
extern const std::array<const char*, 20> kStoredKeys;
