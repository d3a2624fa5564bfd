/*
 * Stands in when a run has no games service: handlers are called inside the request itself,
 * sign-in with InternalError and reports with false.
 */
#include "platform/games/GamesService.h"
#include "platform/log/Log.h"

namespace platform {
namespace {
// Shared text, so LogOnce writes it a single time whichever of these methods comes first.
constexpr const char* kNoGames = "games service: none in this run";
}

void NullGamesService::Authenticate(SignInDone done) {
    LogOnce(kNoGames);
    if (done) done(SignInStatus::InternalError);
}
void NullGamesService::ManuallyAuthenticate(SignInDone done) {
    LogOnce(kNoGames);
    if (done) done(SignInStatus::InternalError);
}
void NullGamesService::ReportScore(int64_t, const std::string&, ReportDone done) {
    if (done) done(false);
}
void NullGamesService::ReportProgress(const std::string&, double, ReportDone done) {
    if (done) done(false);
}
void NullGamesService::ShowLeaderboardUI(const std::string&) { LogOnce(kNoGames); }
void NullGamesService::ShowAchievementsUI() { LogOnce(kNoGames); }

}  // namespace platform
