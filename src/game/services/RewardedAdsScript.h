#pragma once
#include <functional>

#include "engine/Element.h"

class Game;

// The rewarded-video source of the free-credits popup, attached to its watch-video button
// and destroyed with it: loads from both ad services and shows whichever is ready, telling
// its caller whether the reward was earned.
class RewardedAdsScript : public engine::Component {
public:
    explicit RewardedAdsScript(Game& game) : _game(game) {}
    // A video can be shown.
    bool IsLoaded() const;
    // Starts loading from both ad services.
    void LoadAd();
    // Shows a ready video; callback(true) when the reward was earned, callback(false) when
    // not (or when none could be shown).
    void ShowAd(std::function<void(bool)> callback);

private:
    Game& _game;
};
