/*
 * Answers requests with no service behind them. Sign-in handlers get InternalError and report
 * handlers false, both inside the call, so a caller must be ready for its handler to run before
 * the call returns. Sign-ins and screens share one log message; reports log nothing.
 */
#include "platform/games/GamesService.h"
#include "engine/Log.h"

namespace platform {
namespace {
constexpr const char* kNoGames = "games service: none in this run";
}

void NullGamesService::Authenticate(SignInDone done) {
    engine::LogOnce(engine::LogLevel::Info, kNoGames);
    if (done) done(SignInStatus::InternalError);
}
void NullGamesService::ManuallyAuthenticate(SignInDone done) {
    engine::LogOnce(engine::LogLevel::Info, kNoGames);
    if (done) done(SignInStatus::InternalError);
}
void NullGamesService::ReportScore(int64_t, const std::string&, ReportDone done) {
    if (done) done(false);
}
void NullGamesService::ReportProgress(const std::string&, double, ReportDone done) {
    if (done) done(false);
}
void NullGamesService::ShowLeaderboardUI(const std::string&) { engine::LogOnce(engine::LogLevel::Info, kNoGames); }
void NullGamesService::ShowAchievementsUI() { engine::LogOnce(engine::LogLevel::Info, kNoGames); }

}  // namespace platform
