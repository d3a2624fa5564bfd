// Draws the screenshots kept in docs/: a winning spin, and a free-games series from its
// award to its summary. Usage: docs_screens OUTPUT_FOLDER
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/Audio.h"
#include "engine/Display.h"
#include "engine/Input.h"
#include "engine/Renderer.h"
#include "game/GameHost.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "platform/store/SettingsStore.h"

namespace {

// Plays seeded games on a headless display and photographs chosen moments. WinningSpin and
// FreeGames try seeds from 1 upwards, each in a new Session with an empty store and the same start
// time, until one shows what they need. SecurityPlayerPrefs is handed a plain pointer to the
// session's store, so only one Session may live at a time. Tap and RunUntil move the game on, and
// Shot draws the state it has reached.
struct Session {
    platform::MemorySettingsStore store;
    std::unique_ptr<engine::Display> display = engine::Display::OpenHeadless(640, 1136);
    std::unique_ptr<engine::Renderer> renderer = std::make_unique<engine::Renderer>(*display);
    std::unique_ptr<GameHost> host;

    Session(uint64_t seed, const std::function<void()>& prepare) {
        SecurityPlayerPrefs::SetStore(&store);
        // Runs between installing the store and building the host, so the game already starts with
        // the values it sets.
        if (prepare) prepare();
        host = std::make_unique<GameHost>(seed, *platform::ParseIsoUtc("2026-12-23T09:00:00Z"), ScreenInfo{});
        host->Start();
    }
    ~Session() {
        // Members are destroyed only after this body, so without the reset the host would outlive
        // the store's registration.
        host.reset();
        SecurityPlayerPrefs::SetStore(nullptr);
    }
    Game& game() { return host->game(); }
    // A tap as a player's finger would make it; one that is covered is said.
    bool Tap(const char* name) {
        if (engine::Input::Tap(*host->root(), name)) return true;
        std::fprintf(stderr, "docs_screens: could not tap %s\n", name);
        return false;
    }
    // Counts 60 steps as a second: 10 seconds allow at most 600. The condition is tested before
    // each step and once more after the last.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        for (long i = 0; i < long(seconds * 60); ++i) {
            if (done()) return true;
            host->Step();
        }
        return done();
    }
    bool Shot(const std::string& path) {
        renderer->Draw(*host->root(), host->metrics().WIN_SIZE);
        const bool ok = display->Screenshot(path);
        std::printf("%s %s\n", ok ? "wrote" : "could not write", path.c_str());
        return ok;
    }
};

bool WinningSpin(const std::string& out) {
    for (uint64_t seed = 1; seed < 5000; ++seed) {
        Session s(seed, nullptr);
        if (!s.Tap("Spin Button")) return false;
        s.RunUntil([&] { return SecurityPlayerPrefs::GetInt("PlayCount", 0) == 1; }, 10);
        const Machine& m = s.game().machine();
        // Passes over seeds with a scatter or a small win: with a total bet of 10, a win of 39 is
        // skipped and 40 is kept.
        if (m.scatter() || m.win() < 4 * m.TotalBet()) continue;
        s.host->StepSeconds(0.7);  // the first winning line is lit and the coins are falling
        return s.Shot(out + "/win-coins.png");
    }
    return false;
}

bool FreeGames(const std::string& out) {
    // From 100 settled spins on, a player who never had free games is shown the scatter.
    for (uint64_t seed = 1; seed < 5000; ++seed) {
        Session s(seed, [] { SecurityPlayerPrefs::SetInt("PlayCount", 100); });
        if (!s.Tap("Spin Button")) return false;
        if (!s.RunUntil([&] { return s.host->root()->Find("Start Button") != nullptr; }, 12)) continue;
        bool ok = s.Shot(out + "/free-award.png");
        ok = s.Tap("Start Button") && ok;
        s.RunUntil([&] { return s.game().machine().freeLeft() <= 9 && s.game().IsSpinning(); }, 60);
        s.host->StepSeconds(1.0);
        ok = s.Shot(out + "/free-caption.png") && ok;
        // The condition also acts: a further award during the series waits for its own start
        // button, so it is tapped here to let the games go on.
        const bool ended = s.RunUntil(
            [&] {
                if (s.host->root()->Find("Start Button")) s.Tap("Start Button");
                auto* label = s.host->root()->Find("ResultLabel");
                return label && label->label->text.rfind("FINISHED", 0) == 0;
            },
            600);
        return ended && s.Shot(out + "/free-summary.png") && ok;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: docs_screens OUTPUT_FOLDER\n");
        return 2;
    }
    engine::Audio::OpenSilent("drawing screenshots");
    // A single & runs both functions, so a failed win picture does not hold back the free-games
    // ones.
    const bool ok = WinningSpin(argv[1]) & FreeGames(argv[1]);
    return ok ? 0 : 1;
}
