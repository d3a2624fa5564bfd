#pragma once
#include <array>
#include <memory>

#include "engine/Audio.h"

// The game's two players and the clips it plays, made and loaded when the game is created.
// The effects player plays every clip PlaySound is given; the reel player loops one of the
// four reel sounds while the reels turn.
class GameSounds {
public:
    void Load();

    engine::AudioPlayer* audioSource = nullptr;  // the effects
    engine::AudioPlayer* reelSource = nullptr;   // the reels: volume 0.5, looping
    engine::AudioClipPtr buttonSound, stopSound, winSound, freegamesSound, creditSound;
    std::array<engine::AudioClipPtr, 4> reelSound{};

private:
    std::unique_ptr<engine::AudioPlayer> _effectsPlayer, _reelPlayer;
};
