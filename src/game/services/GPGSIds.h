#pragma once

// Ids that the games service gives this game (the local profile on desktop uses them as keys).
struct GPGSIds {
    static constexpr const char* leaderboard_total_winnings = "leaderboard_total_winnings";
    static constexpr const char* achievement_triple_diamond = "achievement_triple_diamond";
    static constexpr const char* achievement_any_diamond = "achievement_any_diamond";
    static constexpr const char* achievement_red_seven = "achievement_red_seven";
    static constexpr const char* achievement_purple_seven = "achievement_purple_seven";
    static constexpr const char* achievement_any_seven = "achievement_any_seven";
    static constexpr const char* achievement_triple_bar = "achievement_triple_bar";
    static constexpr const char* achievement_double_bar = "achievement_double_bar";
    static constexpr const char* achievement_single_bar = "achievement_single_bar";
    static constexpr const char* achievement_cherry = "achievement_cherry";
};
