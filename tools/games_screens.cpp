// Draws the games profile's screens kept in docs/: the sign-in dialog, and after a session of
// spins the leaderboard and the achievements with what the session unlocked.
// Usage: games_screens OUTPUT_FOLDER
#include <cstdio>
#include <functional>
#include <string>

#include "engine/Audio.h"
#include "engine/Display.h"
#include "engine/Input.h"
#include "engine/Renderer.h"
#include "game/GameHost.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/services/GamesCatalog.h"
#include "platform/games/LocalGamesProfile.h"
#include "platform/store/SettingsStore.h"

// Plays one game on a fixed seed with a games profile held in memory: it signs in, plays 40
// rounds, then opens the two lists. The profile goes to the host through the services and is
// attached to the host's layer before Start. The inner block destroys the host while the profile,
// renderer and store it was used with still exist. A failed tap or picture outside the spin loop
// makes the exit status 1, but the later steps still run.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: games_screens OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string out = argv[1];
    engine::Audio::OpenSilent("drawing screenshots");
    platform::MemorySettingsStore store;
    SecurityPlayerPrefs::SetStore(&store);
    auto display = engine::Display::OpenHeadless(640, 1136);
    if (!display) return 1;
    engine::Renderer renderer(*display);
    platform::LocalGamesProfile profile(platform::GamesProfileFile::InMemory(nullptr), GameGamesCatalog(), "Player");
    GameServices services;
    services.games = &profile;
    bool ok = true;
    {
        GameHost host(7, *platform::ParseIsoUtc("2026-12-23T09:00:00Z"), ScreenInfo{}, std::chrono::seconds(0), services);
        profile.Attach(host.serviceLayer(), host.metrics().WIN_SIZE, host.clock());
        host.Start();
        host.Step();
        auto tap = [&](const char* name) { return engine::Input::Tap(*host.root(), name); };
        // Steps one frame before drawing, so the picture includes that frame's update after the
        // preceding tap or call.
        auto shot = [&](const std::string& file) {
            host.Step();
            renderer.Draw(*host.root(), host.metrics().WIN_SIZE);
            const bool written = display->Screenshot(out + "/" + file);
            std::printf("%s %s/%s\n", written ? "wrote" : "could not write", out.c_str(), file.c_str());
            return written;
        };

        // A missed tap skips its picture; ok stands last so that an earlier failure would not.
        ok = tap("Leaderboard Button") && shot("games-signin.png") && ok;
        ok = tap("GamesSignIn Button") && ok;
        host.Step();
        ok = tap("GamesClose") && ok;
        // These taps' results are ignored, since the start and close buttons are there only in
        // some rounds.
        for (int spin = 0; spin < 40; ++spin) {
            // As a player: a free-games award is started and a summary closed; the series
            // plays itself in between.
            tap("Start Button");
            tap("Close Button");
            tap("Spin Button");
            // Waits at most 1200 frames, 20 seconds at 60 a second, so a long spin cannot hold the
            // tool here.
            for (int frame = 0; frame < 60 * 20 && host.game().IsSpinning(); ++frame) host.Step();
            host.StepSeconds(0.5);
        }
        host.game().OnLeaderBoard();
        ok = shot("games-leaderboard.png") && ok;
        host.game().OnAchievement();
        ok = shot("games-achievements.png") && ok;
    }
    // Done after the host's block, so the game has its store until it is gone.
    SecurityPlayerPrefs::SetStore(nullptr);
    return ok ? 0 : 1;
}
