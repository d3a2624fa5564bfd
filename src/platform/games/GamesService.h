#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The games service: sign-in, leaderboards, achievements and the service's own screens of
// them. Every completion handler is delivered on the main thread, between frames, never from
// inside the call that asked for it.
class GamesService {
public:
    enum class SignInStatus { Success, InternalError, Canceled };
    using SignInDone = std::function<void(SignInStatus)>;
    using ReportDone = std::function<void(bool success)>;
    // Any handler may be empty: the answer is then dropped.

    virtual ~GamesService() = default;
    // False for the do-nothing form: there is no games service in this run.
    virtual bool Present() const = 0;

    // Silent sign-in: succeeds without asking when the player has signed in on this device
    // before; never shows anything.
    virtual void Authenticate(SignInDone done) = 0;
    // Interactive sign-in: the service may ask the player (its own dialog).
    virtual void ManuallyAuthenticate(SignInDone done) = 0;
    virtual bool IsAuthenticated() const = 0;

    // A score for a leaderboard; the leaderboard keeps the player's best.
    virtual void ReportScore(int64_t score, const std::string& leaderboardId, ReportDone done) = 0;
    // Progress of an achievement as a percentage; 100 unlocks it.
    virtual void ReportProgress(const std::string& achievementId, double progress, ReportDone done) = 0;

    // The service's own screens, drawn over the game until the player closes them.
    virtual void ShowLeaderboardUI(const std::string& leaderboardId) = 0;
    virtual void ShowAchievementsUI() = 0;
};

// What a games service knows of one game: its leaderboard and achievements with the texts
// its screens show. A phone's service is told these by its developer console; a service
// that keeps them itself is handed them by the game.
struct GamesCatalog {
    struct Leaderboard {
        std::string id;
        std::string title;  // e.g. "TOTAL WINNINGS"
    };
    struct Achievement {
        std::string id;
        std::string name;
        std::string description;  // one line
        std::string picture;      // resource name of its icon; empty = none
    };
    Leaderboard leaderboard;
    std::vector<Achievement> achievements;  // in the order the screen lists them
    // How the game writes a score (its digit grouping); null = plain decimal.
    std::function<std::string(int64_t)> formatScore;

    const Achievement* FindAchievement(const std::string& id) const {
        for (const Achievement& a : achievements)
            if (a.id == id) return &a;
        return nullptr;
    }
};

// No games service: sign-in fails silently, reports fail, screens show nothing. Its answers
// are given at once: nothing waits on them.
class NullGamesService : public GamesService {
public:
    bool Present() const override { return false; }
    void Authenticate(SignInDone done) override;
    void ManuallyAuthenticate(SignInDone done) override;
    bool IsAuthenticated() const override { return false; }
    void ReportScore(int64_t, const std::string&, ReportDone done) override;
    void ReportProgress(const std::string&, double, ReportDone done) override;
    void ShowLeaderboardUI(const std::string&) override;
    void ShowAchievementsUI() override;
};

}  // namespace platform
