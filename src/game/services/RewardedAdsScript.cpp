#include "game/services/RewardedAdsScript.h"

#include "game/Game.h"
#include "game/Logger.h"

// Not built yet: no rewarded video ever loads, and a show answers "no reward" at once.
bool RewardedAdsScript::IsLoaded() const { return false; }
void RewardedAdsScript::LoadAd() { Logger::Log("rewarded ads: not built yet", "LoadAd"); }
void RewardedAdsScript::ShowAd(std::function<void(bool)> callback) {
    if (callback) callback(false);
}
