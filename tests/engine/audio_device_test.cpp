// The sound mixer is loaded when a device first opens (a headless run, which plays silently,
// never loads it): through it a clip is loaded and plays, and closing goes back to silence.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Log.h"

TEST(AudioDevice, OpeningLoadsTheMixerAndAClipPlaysThroughIt) {
    std::vector<std::string> log;
    engine::SetLogSink([&](engine::LogLevel, const std::string& line) { log.push_back(line); });
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // a device without sound hardware
    double now = 0;
    engine::Audio::SetClock([&] { return now; });
    ASSERT_TRUE(engine::Audio::IsSilent());
    ASSERT_TRUE(engine::Audio::Open()) << (log.empty() ? "" : log.back());
    EXPECT_FALSE(engine::Audio::IsSilent());
    {
        engine::AudioPlayer player;
        player.clip = engine::AudioClip::Load("Sounds/freegames");  // 1.8 s
        ASSERT_TRUE(player.clip);
        player.Play();
        // Long past the clip's end on the game's clock: only the mixer's own channel, which
        // has played a moment of it, still says it plays.
        now = 1000;
        EXPECT_TRUE(player.isPlaying());
        player.Stop();
        EXPECT_FALSE(player.isPlaying());
    }
    engine::Audio::Close();
    EXPECT_TRUE(engine::Audio::IsSilent());
    for (const std::string& line : log) ADD_FAILURE() << "logged: " << line;
    engine::Audio::SetClock(nullptr);
    engine::SetLogSink(nullptr);
    SDL_Quit();
}
