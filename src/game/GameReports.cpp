// The controller's reports to the games service and its two buttons. Nothing in the game
// waits on the service: every report's result is ignored, and a sign-in that fails only means
// that nothing is reported.
#include <algorithm>
#include <array>

#include "game/Game.h"
#include "game/Logger.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/save/StoredKeys.h"
#include "game/services/GPGSIds.h"

using SignInStatus = platform::GamesService::SignInStatus;

namespace {

// What the store says the player has earned, reported at every successful sign-in, silent or
// asked for: the total of all wins (older stores may hold it as a 32-bit entry: the larger of
// the two counts) and an unlock of every win type won, signed in or not. The service keeps the
// best score and an unlock once, so reporting again changes nothing.
void ReportStoredProgress(platform::GamesService& games, const std::array<std::string, 9>& achievementIds) {
    const int64_t score = std::max(SecurityPlayerPrefs::GetLong(keys::WIN_ALL, 0),
                                   int64_t(SecurityPlayerPrefs::GetInt(keys::WIN_ALL, 0)));
    Logger::Log("signed in; reporting total winnings " + std::to_string(score), "SignInGamesService");
    games.ReportScore(score, GPGSIds::leaderboard_total_winnings, nullptr);
    const int won = SecurityPlayerPrefs::GetInt(keys::WON_TYPES, 0);
    for (int type = 1; type <= 9; ++type)
        if ((won >> type) & 1) games.ReportProgress(achievementIds[size_t(type - 1)], 100.0, nullptr);
}

}  // namespace

void Game::SignInGamesService() {
    platform::GamesService* games = _services.games;  // the services outlive the game
    games->Authenticate([games, ids = achievementID](SignInStatus status) {
        if (status != SignInStatus::Success) return;
        ReportStoredProgress(*games, ids);
        SecurityPlayerPrefs::SetString(keys::AUTHENTICATED, "True");
    });
}

bool Game::IsSignedIn() const { return _services.games->IsAuthenticated(); }

void Game::ReportSpin() {
    _services.games->ReportScore(SecurityPlayerPrefs::GetLong(keys::WIN_ALL, 0), GPGSIds::leaderboard_total_winnings,
                                 nullptr);
    // Once per line in line order; entries of lines not played this spin still hold their
    // last value and are reported too.
    for (int type : _machine.winType())
        if (type >= 1 && type <= 9) _services.games->ReportProgress(achievementID[size_t(type - 1)], 100.0, nullptr);
}

void Game::OnLeaderBoard() {
    PlaySound(_sounds.buttonSound, 0);
    ShowGamesScreen([](platform::GamesService& games) { games.ShowLeaderboardUI(GPGSIds::leaderboard_total_winnings); });
}

void Game::OnAchievement() {
    PlaySound(_sounds.buttonSound, 0);
    ShowGamesScreen([](platform::GamesService& games) { games.ShowAchievementsUI(); });
}

void Game::ShowGamesScreen(std::function<void(platform::GamesService&)> show) {
    platform::GamesService* games = _services.games;
    if (IsSignedIn()) {
        show(*games);
        return;
    }
    games->ManuallyAuthenticate([games, ids = achievementID, show = std::move(show)](SignInStatus status) {
        if (status != SignInStatus::Success) return;
        ReportStoredProgress(*games, ids);  // before the screen, which then shows it
        show(*games);
    });
}
