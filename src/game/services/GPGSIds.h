#pragma once

#include "game/BuildSettings.h"

// Ids that the games service gives this game: build settings (the CMake cache entries
// VORTALUX_GPGS_*, game/BuildSettings.h), never read at run time. The desktop's local profile
// keys its records by them.
struct GPGSIds {
    static constexpr const char* leaderboard_total_winnings = game::build::GPGS_LEADERBOARD_TOTAL_WINNINGS;
    static constexpr const char* achievement_triple_diamond = game::build::GPGS_ACHIEVEMENT_TRIPLE_DIAMOND;
    static constexpr const char* achievement_any_diamond = game::build::GPGS_ACHIEVEMENT_ANY_DIAMOND;
    static constexpr const char* achievement_red_seven = game::build::GPGS_ACHIEVEMENT_RED_SEVEN;
    static constexpr const char* achievement_purple_seven = game::build::GPGS_ACHIEVEMENT_PURPLE_SEVEN;
    static constexpr const char* achievement_any_seven = game::build::GPGS_ACHIEVEMENT_ANY_SEVEN;
    static constexpr const char* achievement_triple_bar = game::build::GPGS_ACHIEVEMENT_TRIPLE_BAR;
    static constexpr const char* achievement_double_bar = game::build::GPGS_ACHIEVEMENT_DOUBLE_BAR;
    static constexpr const char* achievement_single_bar = game::build::GPGS_ACHIEVEMENT_SINGLE_BAR;
    static constexpr const char* achievement_cherry = game::build::GPGS_ACHIEVEMENT_CHERRY;
};
