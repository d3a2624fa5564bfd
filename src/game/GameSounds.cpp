/*
 * Creates the two audio players, loads their clips and sets the reel player up to loop.
 */
#include "game/GameSounds.h"

#include <string>

void GameSounds::Load() {
    _effectsPlayer = std::make_unique<engine::AudioPlayer>();
    _reelPlayer = std::make_unique<engine::AudioPlayer>();
    // Non-owning: the unique_ptr members keep the players alive.
    audioSource = _effectsPlayer.get();
    reelSource = _reelPlayer.get();
    buttonSound = engine::AudioClip::Load("Sounds/button");
    stopSound = engine::AudioClip::Load("Sounds/stop");
    winSound = engine::AudioClip::Load("Sounds/win");
    freegamesSound = engine::AudioClip::Load("Sounds/freegames");
    creditSound = engine::AudioClip::Load("Sounds/credit");
    for (size_t i = 0; i < reelSound.size(); ++i) reelSound[i] = engine::AudioClip::Load("Sounds/reel_" + std::to_string(i));
    reelSource->volume = 0.5f;
    // SpinReels calls Play once a spin, so the clip must repeat until the last reel stops.
    reelSource->loop = true;
    reelSource->clip = reelSound[0];
}
