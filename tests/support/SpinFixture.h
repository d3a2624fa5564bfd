#pragma once
// A headless, seeded game on a memory store, driven through its element tree.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/Input.h"
#include "engine/Log.h"
#include "game/Game.h"
#include "game/machine/Machine.h"
#include "game/GameHost.h"
#include "game/widgets/Reel.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "platform/clock/Clock.h"
#include "platform/store/SettingsStore.h"
#include "RecordingServices.h"

// Counts the calls into services that the spin cycle asks for: notifications counts the
// reschedulings of the reminders that the notification service saw (one per
// SendNotifications: the 3-day reminder 13 is part of each). Popups are counted on screen.
struct ObservedGame {
    int notifications = 0;
};

class SpinFixture : public ::testing::Test {
protected:
    void TearDown() override {
        host.reset();
        engine::SetLogSink(nullptr);
        SecurityPlayerPrefs::SetStore(nullptr);
    }

    // Starts a game whose store holds what prepare writes.
    void StartGame(uint64_t seed, const std::function<void()>& prepare = nullptr) {
        SecurityPlayerPrefs::SetStore(&store);
        if (prepare) prepare();
        observed = ObservedGame{};
        if (!services.notifications) services.notifications = &reminders;
        reminders.onSchedule = [this](const RecordingNotificationService::Call& c) {
            if (c.id == 13) ++observed.notifications;
        };
        host = std::make_unique<GameHost>(seed, *platform::ParseIsoUtc("2026-12-23T09:00:00Z"), screen,
                                          std::chrono::seconds(0), services, settings);
        host->Start();
        observed = ObservedGame{};  // count what play asks for, not the start-up
        game = &host->game();
    }

    // A seed whose first spin (bet 3, 20 lines, 1000 credits) satisfies wanted: the seed's
    // machine, as the game's own would draw it.
    static uint64_t FindSeed(const std::function<bool(const Machine&)>& wanted, int playCount = 0,
                             int scatterCount = 0, int lines = 20) {
        for (uint64_t seed = 1; seed < 100000; ++seed) {
            Machine m{machine::Random(seed)};
            m.SetCredit(1000);
            m.SetBet(3);
            m.SetLinesPlayed(lines);
            m.SetPlayCount(playCount);
            m.PayForSpin();
            m.DrawOutcome(scatterCount, playCount);
            if (wanted(m)) return seed;
        }
        ADD_FAILURE() << "no seed found";
        return 1;
    }

    bool Tap(const std::string& name) { return engine::Input::Tap(*host->root(), name); }
    engine::Element* Find(const std::string& name) { return host->root()->Find(name); }
    std::string Text(const std::string& name) {
        auto* e = Find(name);
        return e && e->label ? e->label->text : "<none>";
    }
    // Steps frames until done() holds; false when it did not within maxSeconds.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 30) {
        for (long i = 0; i < long(maxSeconds * 60); ++i) {
            if (done()) return true;
            host->Step();
        }
        return done();
    }

    // Popups on screen, found in the element tree: free-credits popups (their gift buttons)
    // and review prompts (confirmations titled "REVIEW").
    int FreeCreditsPopupsOnScreen() { return CountOnScreen([](engine::Element& e) {
        return e.name() == "HourlyButton" && e.button; }); }
    int ReviewPromptsOnScreen() { return CountOnScreen([](engine::Element& e) {
        auto* title = e.name() == "ConfirmBG" ? e.FindPath("Popup/Title") : nullptr;
        return title && title->label && title->label->text == "REVIEW"; }); }
    int CountOnScreen(const std::function<bool(engine::Element&)>& wanted) {
        std::function<int(engine::Element&)> count = [&](engine::Element& e) {
            if (!e.activeSelf() || e.IsDestroyed()) return 0;
            int n = wanted(e) ? 1 : 0;
            for (auto& child : e.children()) n += count(*child);
            return n;
        };
        return count(*host->root());
    }

    platform::MemorySettingsStore store;
    std::unique_ptr<GameHost> host;
    Game* game = nullptr;
    ObservedGame observed;
    GameServices services;  // what a test hands the game; empty: the do-nothing forms
    GameSettings settings;  // what a test sets about the run; empty: the build's own
    ScreenInfo screen;      // the screen the game starts on: the design screen unless a test sets one
    RecordingNotificationService reminders;  // the notifications, unless a test hands in others
};
