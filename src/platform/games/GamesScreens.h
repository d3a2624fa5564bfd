#pragma once
// The local games profile's own screens, drawn with the engine over the game: the sign-in
// dialog, the leaderboard and the achievements. Each is one unattached element tree whose
// root is a dimmed full-screen overlay that takes every tap; destroying the root closes it.
#include <functional>
#include <string>
#include <vector>

#include "engine/Element.h"

namespace platform::games_screens {

// Names of the elements that scripts and tests find.
inline constexpr const char* SIGN_IN = "GamesSignIn";
inline constexpr const char* SIGN_IN_BUTTON = "GamesSignIn Button";
inline constexpr const char* CANCEL_BUTTON = "GamesCancel Button";
inline constexpr const char* LEADERBOARD = "Leaderboard";
inline constexpr const char* ACHIEVEMENTS = "Achievements";
inline constexpr const char* CLOSE_BUTTON = "GamesClose";

engine::ElementPtr SignInDialog(engine::Vec2 screenSize, const std::string& playerName, std::function<void()> onSignIn,
                                std::function<void()> onCancel);

struct LeaderboardView {
    std::string title;       // "TOTAL WINNINGS"
    std::string playerName;
    std::string score;       // written as the game writes numbers; empty = no score yet
    std::string reachedAt;   // local date-time as shown
};
engine::ElementPtr LeaderboardScreen(engine::Vec2 screenSize, const LeaderboardView& view, std::function<void()> onClose);

struct AchievementRow {
    std::string name;
    std::string description;
    std::string picture;     // icon; empty = none
    std::string unlockedAt;  // local date as shown; empty = locked
};
engine::ElementPtr AchievementsScreen(engine::Vec2 screenSize, const std::vector<AchievementRow>& rows,
                                      std::function<void()> onClose);

}  // namespace platform::games_screens
