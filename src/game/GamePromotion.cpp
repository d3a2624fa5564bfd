// The controller's side of the cross-promotion banner.
#include "engine/Sequence.h"
#include "game/Game.h"
#include "game/Logger.h"

void Game::FetchCrossPromotion() { Run(WWWBannerInfo()); }

engine::Sequence Game::WWWBannerInfo() {
    Logger::Log("cross-promotion banner: not built yet", "WWWBannerInfo");
    co_return;
}

void Game::OnForeground() { Logger::Log("cross-promotion check: not built yet", "OnForeground"); }
