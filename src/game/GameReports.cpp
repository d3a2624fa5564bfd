// The controller's reports to the games service and its two buttons.
#include "game/Game.h"
#include "game/Logger.h"
#include "game/services/GPGSIds.h"

void Game::SignInGamesService() {
    _services.games->Authenticate([](platform::GamesService::SignInStatus) {});
}

bool Game::IsSignedIn() const { return _services.games->IsAuthenticated(); }

void Game::ReportSpin() {
    if (!IsSignedIn()) return;
    Logger::Log("games-service reports: not built yet", "ReportSpin");
}

void Game::OnLeaderBoard() {
    PlaySound(buttonSound, 0);
    _services.games->ShowLeaderboardUI(GPGSIds::leaderboard_total_winnings);
}

void Game::OnAchievement() {
    PlaySound(buttonSound, 0);
    _services.games->ShowAchievementsUI();
}
