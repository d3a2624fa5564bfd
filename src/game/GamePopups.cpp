// The controller's popups and dialogs over the main screen.
#include "game/Game.h"
#include "game/Logger.h"

void Game::ShowSetting() { Logger::Log("settings popup: not built yet", "ShowSetting"); }
void Game::ShowFreeCredits() { Logger::Log("free-credits popup: not built yet", "ShowFreeCredits"); }
void Game::ShowReview(bool show) {
    if (!show) return;
    Logger::Log("review prompt: not built yet", "ShowReview");
}
