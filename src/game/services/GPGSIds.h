#pragma once

// Ids that the games service gives this game: build settings (the CMake cache entries
// VORTALUX_GPGS_*), never read at run time. The desktop's local profile keys its records by
// them.
#if !defined(VORTALUX_GPGS_LEADERBOARD_TOTAL_WINNINGS) || !defined(VORTALUX_GPGS_ACHIEVEMENT_CHERRY)
#error "the games-service ids are build settings: build through CMake (VORTALUX_GPGS_*)"
#endif

struct GPGSIds {
    static constexpr const char* leaderboard_total_winnings = VORTALUX_GPGS_LEADERBOARD_TOTAL_WINNINGS;
    static constexpr const char* achievement_triple_diamond = VORTALUX_GPGS_ACHIEVEMENT_TRIPLE_DIAMOND;
    static constexpr const char* achievement_any_diamond = VORTALUX_GPGS_ACHIEVEMENT_ANY_DIAMOND;
    static constexpr const char* achievement_red_seven = VORTALUX_GPGS_ACHIEVEMENT_RED_SEVEN;
    static constexpr const char* achievement_purple_seven = VORTALUX_GPGS_ACHIEVEMENT_PURPLE_SEVEN;
    static constexpr const char* achievement_any_seven = VORTALUX_GPGS_ACHIEVEMENT_ANY_SEVEN;
    static constexpr const char* achievement_triple_bar = VORTALUX_GPGS_ACHIEVEMENT_TRIPLE_BAR;
    static constexpr const char* achievement_double_bar = VORTALUX_GPGS_ACHIEVEMENT_DOUBLE_BAR;
    static constexpr const char* achievement_single_bar = VORTALUX_GPGS_ACHIEVEMENT_SINGLE_BAR;
    static constexpr const char* achievement_cherry = VORTALUX_GPGS_ACHIEVEMENT_CHERRY;
};
