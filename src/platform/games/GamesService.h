#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// The games service: sign-in, one leaderboard, achievements and their screens. Completion
// handlers are delivered on the main thread.
class GamesService {
public:
    enum class SignInStatus { Success, InternalError, Canceled };

    virtual ~GamesService() = default;
    virtual bool Present() const = 0;
    // Silent sign-in (no dialog) or interactive (the service may ask the player).
    virtual void Authenticate(std::function<void(SignInStatus)> done) = 0;
    virtual void ManuallyAuthenticate(std::function<void(SignInStatus)> done) = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) = 0;
    virtual void ReportProgress(const std::string& achievementId, double progress, std::function<void(bool)> done) = 0;
    virtual void ShowLeaderboardUI(const std::string& leaderboardId) = 0;
    virtual void ShowAchievementsUI() = 0;
};

// No games service: sign-in fails silently, reports fail, screens show nothing.
class NullGamesService : public GamesService {
public:
    bool Present() const override { return false; }
    void Authenticate(std::function<void(SignInStatus)> done) override;
    void ManuallyAuthenticate(std::function<void(SignInStatus)> done) override;
    bool IsAuthenticated() const override { return false; }
    void ReportScore(int64_t, const std::string&, std::function<void(bool)> done) override;
    void ReportProgress(const std::string&, double, std::function<void(bool)> done) override;
    void ShowLeaderboardUI(const std::string&) override;
    void ShowAchievementsUI() override;
};

}  // namespace platform
