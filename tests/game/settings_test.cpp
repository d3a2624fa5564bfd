// The settings popup: the sound switch, the links, the bottom row decided by the services,
// and closing with its full-screen ad and review decision.
#include <gtest/gtest.h>

#include "PopupFakes.h"
#include "SpinFixture.h"
#include "engine/Audio.h"
#include "game/popups/Paytable.h"
#include "game/widgets/Reel.h"

namespace {

// Adds the result of each comparison as 0 or 1, so the count covers the clips recorded since the
// last Audio::ClearHistory. Clear the history first when only the sounds of one step matter.
int Played(const std::string& clip) {
    int n = 0;
    for (const auto& r : engine::Audio::History()) n += r.clip == clip;
    return n;
}

// Adds a recording device and a notification permission to the spin fixture. The services hold
// pointers to these members, so a test reads what the game asked of the device straight from
// `device`.
class Settings : public SpinFixture {
protected:
    // The services have to be filled in before StartGame, because that is where the game receives
    // them. The ASSERTs here leave only this helper on failure, not the test that called it.
    void Open(uint64_t seed = 1) {
        services.device = &device;
        // Fills in a granted permission only where the test has not set its own, so a test that
        // needs another one sets services.notifications before calling Open.
        if (!services.notifications) services.notifications = &allowed;
        StartGame(seed);
        ASSERT_TRUE(engine::Input::Tap(*host->root(), "SettingButton"));
        ASSERT_NE(Panel(), nullptr);
    }
    // Searches the tree anew on each call and gives null once the popup is gone, so it also serves
    // as the check that the popup is open.
    engine::Element* Panel() { return host->root()->FindPath("CoverView/SettingBG/Popup"); }
    bool TapAtPlace(const std::string& name) { return engine::Input::Tap(*host->root(), name); }

    RecordingDevice device;
    PermissionNotifications allowed{platform::NotificationService::Permission::Allowed};
};

}  // namespace

TEST_F(Settings, TheSoundSwitchBothWaysDuringASpinThatLandsAndPaysBeneath) {
    // The win has to be above zero so that the payment shows in the credit, and a scatter is ruled
    // out so that no free games follow the spin.
    const uint64_t seed = FindSeed([](const Machine& g) { return g.win() > 0 && g.scatter() == 0; });
    services.device = &device;
    services.notifications = &allowed;
    StartGame(seed);
    ASSERT_TRUE(TapAtPlace("Spin Button"));
    // Long enough for the reel sound to run and too short for the reels to land: switching the
    // sound off must find something playing to stop.
    host->StepSeconds(0.3);
    ASSERT_TRUE(game->sounds().reelSource->isPlaying());
    ASSERT_TRUE(TapAtPlace("SettingButton"));
    // This pointer is read again after both presses, so the switch has to restyle the same button
    // and not build a new one.
    auto* sound = Find("Sound Button");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->image->picture, "Images/bt_green");
    EXPECT_EQ(Text("SoundLabel"), "SOUND ON");
    EXPECT_EQ(Find("SoundLabel")->label->color, (engine::Color{1, 1, 1, 1}));

    // Drops the sounds of the spin's start. From here on an empty history means that nothing was
    // played, not even a click for the press that switches the sound off.
    engine::Audio::ClearHistory();
    ASSERT_TRUE(TapAtPlace("Sound Button"));
    EXPECT_FALSE(game->IsSoundOn());
    EXPECT_EQ(sound->image->picture, "Images/bt_gray");
    EXPECT_EQ(Text("SoundLabel"), "SOUND OFF");
    EXPECT_EQ(Find("SoundLabel")->label->color, (engine::Color{1, 1, 0.7f, 1}));
    EXPECT_EQ(SecurityPlayerPrefs::GetString("isSound", ""), "False");
    EXPECT_TRUE(engine::Audio::History().empty());
    // The history records only clips that start, so the reel sound that was already running needs
    // its own check.
    EXPECT_FALSE(game->sounds().reelSource->isPlaying());

    // The spin lands and pays beneath the popup, silently.
    ASSERT_TRUE(RunUntil([&] { return !game->IsSpinning(); }));
    // The cost of 60 left 940 of the 1000 credits at the tap, and the landing adds the win on top.
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 0), 940 + game->machine().win());
    EXPECT_TRUE(engine::Audio::History().empty());
    EXPECT_NE(Panel(), nullptr);

    ASSERT_TRUE(TapAtPlace("Sound Button"));
    EXPECT_TRUE(game->IsSoundOn());
    EXPECT_EQ(sound->image->picture, "Images/bt_green");
    EXPECT_EQ(Text("SoundLabel"), "SOUND ON");
    EXPECT_EQ(Find("SoundLabel")->label->color, (engine::Color{1, 1, 1, 1}));
    EXPECT_EQ(SecurityPlayerPrefs::GetString("isSound", ""), "True");
    // The history has not been cleared since before the first press, so the single click belongs
    // to the press that switched the sound on again.
    EXPECT_EQ(Played("Sounds/button"), 1);
}

TEST_F(Settings, TheNotificationsButtonReachesThisGamesDeviceWhateverOpenedBefore) {
    // The pay table opened and closed, and another game made in the same process with other
    // services: each game's button reaches the device it was handed, and only that one.
    PermissionNotifications denied{platform::NotificationService::Permission::Denied};
    // A missing permission is what makes the notifications button appear; with the default of Open
    // there would be nothing to tap.
    services.notifications = &denied;
    Open();
    ASSERT_TRUE(TapAtPlace("Close"));
    host->StepSeconds(1);
    ASSERT_TRUE(TapAtPlace(paytable::AREA));
    host->Step();
    ASSERT_TRUE(TapAtPlace(paytable::CLOSE));
    host->Step();
    RecordingDevice otherDevice;
    GameServices other;
    other.device = &otherDevice;
    platform::FakeClock clock(*platform::ParseIsoUtc("2026-12-23T09:00:00Z"));
    // Constructing the second game is enough: if the device were kept in a place shared by all
    // games, this would replace the first one's. It stays alive until the end of the test, so both
    // games exist when the button is tapped.
    const Game otherGame(2, clock, nullptr, other);
    ASSERT_TRUE(TapAtPlace("SettingButton"));
    ASSERT_TRUE(TapAtPlace("Notifications"));
    EXPECT_EQ(device.notificationSettings, 1);
    EXPECT_EQ(otherDevice.notificationSettings, 0);
}

TEST_F(Settings, ASoundSwitchedOffIsShownOffWhenThePopupOpens) {
    services.notifications = &allowed;
    // Written before the game starts, in the same form the switch stores, so the popup has to take
    // its first look from the saved setting.
    StartGame(1, [] { SecurityPlayerPrefs::SetString("isSound", "False"); });
    ASSERT_TRUE(TapAtPlace("SettingButton"));
    EXPECT_EQ(Find("Sound Button")->image->picture, "Images/bt_gray");
    EXPECT_EQ(Text("SoundLabel"), "SOUND OFF");
    EXPECT_EQ(Find("SoundLabel")->label->color, (engine::Color{1, 1, 0.7f, 1}));
}

TEST_F(Settings, TheBottomRowShowsOnlyWhatIsRequired) {
    // Without an ad service no privacy options are offered; the notifications button shows
    // while the permission is missing.
    using N = platform::NotificationService::Permission;
    struct Case {
        const char* what;
        N permission;
        bool notificationsButton;
    };
    const Case cases[] = {
        {"permission granted", N::Allowed, false},
        {"permission denied", N::Denied, true},
        {"permission not asked yet", N{}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PermissionNotifications notifications(c.permission);
        // Clears what the previous pass set, so no ad service is present and only the permission
        // differs between the cases.
        services = {};
        services.notifications = &notifications;
        services.device = &device;
        StartGame(1);
        ASSERT_FALSE(game->IsPrivacyOptionRequired());
        ASSERT_TRUE(TapAtPlace("SettingButton"));
        auto* panel = Panel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->FindPath("Privacy Options"), nullptr);
        auto* settings = panel->FindPath("Notifications");
        EXPECT_EQ(settings != nullptr, c.notificationsButton);
        if (settings) {
            EXPECT_EQ(settings->position, (engine::Vec2{145, -440}));
            EXPECT_EQ(settings->Find("Notifications")->label->text, "NOTIFICATIONS");
            // The device is shared by all passes, so its count goes on: the denied case takes it
            // from 0 to 1, the next one from 1 to 2.
            const int before = device.notificationSettings;
            ASSERT_TRUE(TapAtPlace("Notifications"));
            EXPECT_EQ(device.notificationSettings, before + 1);
            // Granting the permission while the popup is open does not take the button away.
            notifications.permission = N::Allowed;
            host->Step();
            EXPECT_NE(panel->FindPath("Notifications"), nullptr);
        }
        // Nothing else stands on the bottom row at y = -440.
        for (auto& child : panel->children())
            if (child->position.y == -440) { EXPECT_EQ(child->name(), "Notifications"); }
        // The game was handed the address of this pass's `notifications`, so it has to go before
        // that object does.
        host.reset();
    }
}

TEST_F(Settings, TheLinksOpenTheStorePagesAndTheServicesScreens) {
    Open();
    ASSERT_TRUE(TapAtPlace("MoreGamesButton"));
    ASSERT_TRUE(TapAtPlace("ReviewButton"));
    ASSERT_EQ(device.urls.size(), 2u);
    EXPECT_EQ(device.urls[0], Game::DEVELOPER_URL);
    EXPECT_EQ(device.urls[1], Game::REVIEW_URL);
    EXPECT_EQ(std::string(Game::REVIEW_URL), std::string("market://details?id=") + Game::APP_ID);
    EXPECT_EQ(std::string(Game::DEVELOPER_URL).rfind("market://search?q=pub:", 0), 0u);
    EXPECT_FALSE(game->IsReviewed());  // only the prompt's answer sets it
    EXPECT_TRUE(TapAtPlace("AchievementButton"));
    EXPECT_TRUE(TapAtPlace("LeaderboardButton"));
    EXPECT_EQ(Text("Version"), "Ver 1.2.1");
}

TEST_F(Settings, AStorePressOpensTheStoreOrItsWebFormOrSaysThatNeitherOpensHere) {
    enum class Press { MoreGames, WriteAReview, ReviewNow };
    struct Where {
        const char* what;
        std::function<bool(const std::string&)> opens;
        bool webForms;  // configured
    };
    const auto web = [](const std::string& url) { return url.rfind("https://", 0) == 0; };
    const Where places[] = {
        {"a phone's store app", nullptr, true},
        {"a desktop with the web forms", web, true},
        {"a desktop without them", web, false},
        {"a computer that opens nothing", [](const std::string&) { return false; }, true},
    };
    for (const Where& where : places)
        for (Press press : {Press::MoreGames, Press::WriteAReview, Press::ReviewNow}) {
            SCOPED_TRACE(std::string(where.what) + ", press " + std::to_string(int(press)));
            // Empties the list of opened addresses. The object stays at the same place, so the
            // pointer in the services remains valid.
            device = RecordingDevice{};
            device.opens = where.opens;
            // Back to the defaults first, or the addresses changed for the place without web forms
            // would carry over to the next place.
            settings = {};
            if (!where.webForms) settings.reviewWebUrl = settings.developerWebUrl = "";
            Open();
            const bool developer = press == Press::MoreGames;
            const std::string store = developer ? Game::DEVELOPER_URL : Game::REVIEW_URL;
            const std::string webForm = developer ? Game::DEVELOPER_WEB_URL : Game::REVIEW_WEB_URL;
            if (where.webForms) { EXPECT_EQ(webForm.rfind("https://", 0), 0u); }
            // The review prompt is shown directly, since a new player would never get it by
            // closing the settings.
            if (press == Press::ReviewNow) {
                ASSERT_TRUE(TapAtPlace("Close"));
                host->Step();
                game->ShowReview(true);
                ASSERT_TRUE(TapAtPlace("Ok Button"));  // "REVIEW NOW"
            } else {
                ASSERT_TRUE(TapAtPlace(developer ? "MoreGamesButton" : "ReviewButton"));
            }
            host->Step();
            // The store is tried first and the web form only after a refusal. The phone records
            // one address, the desktop with forms two. Comparing the whole list also catches a
            // needless second attempt.
            std::vector<std::string> tried{store};
            const bool storeOpened = !where.opens || where.opens(store);
            if (!storeOpened && where.webForms) tried.push_back(webForm);
            EXPECT_EQ(device.urls, tried);
            // A place without an `opens` function counts as opening everything, so storeOpened is
            // true there and the empty function is never called.
            const bool opened = storeOpened || (where.webForms && where.opens(webForm));
            auto* alert = host->root()->FindPath("CoverView/AlertBG/Popup");
            // The alert must appear exactly when nothing opened: on the desktop without forms
            // after one attempt, on the last computer after two.
            ASSERT_EQ(alert != nullptr, !opened);
            if (alert) {
                EXPECT_EQ(alert->Find("Body")->label->text, "The store can't be opened on this device.");
                ASSERT_TRUE(TapAtPlace("Ok Button"));
                host->Step();
                EXPECT_EQ(host->root()->FindPath("CoverView/AlertBG"), nullptr);
            }
            host.reset();
        }
}

TEST_F(Settings, ClosingTakesThePanelAtOnceAndThenMayAskForAReview) {
    Open();
    ASSERT_TRUE(TapAtPlace("Close"));
    host->Step();
    // No full-screen ad can be shown yet: the overlay went at once.
    EXPECT_EQ(host->root()->FindPath("CoverView/SettingBG"), nullptr);
    EXPECT_EQ(ReviewPromptsOnScreen(), 0);  // a new player is never asked

    // A player of more than 50 spins is asked after about one closing in ten.
    game->machine().SetPlayCount(51);
    int prompts = 0;
    const int closings = 200;
    for (int i = 0; i < closings; ++i) {
        ASSERT_TRUE(TapAtPlace("SettingButton"));
        ASSERT_TRUE(TapAtPlace("Close"));
        host->Step();
        if (ReviewPromptsOnScreen() == 1) {
            ++prompts;
            ASSERT_TRUE(TapAtPlace("Cancel Button"));  // "LATER"
            host->Step();
        }
        // The prompt must be gone before the next closing, or the same one would be counted twice.
        ASSERT_EQ(ReviewPromptsOnScreen(), 0);
    }
    // About 20 prompts are expected from 200 closings; the bounds work out at 8 and 36, both
    // excluded, so 9 to 35 pass.
    EXPECT_GT(prompts, closings * 4 / 100);
    EXPECT_LT(prompts, closings * 18 / 100);

    // Once the review has been agreed to ("REVIEW NOW"), never again.
    for (int i = 0; i < 1000 && ReviewPromptsOnScreen() == 0; ++i) {
        ASSERT_TRUE(TapAtPlace("SettingButton"));
        ASSERT_TRUE(TapAtPlace("Close"));
        host->Step();
    }
    ASSERT_EQ(ReviewPromptsOnScreen(), 1);
    ASSERT_TRUE(TapAtPlace("Ok Button"));
    host->Step();
    ASSERT_TRUE(game->IsReviewed());
    // At one chance in ten, 50 closings without a prompt would happen by luck only about once in
    // 200 runs, so the silence shows that the agreement is respected.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(TapAtPlace("SettingButton"));
        ASSERT_TRUE(TapAtPlace("Close"));
        host->Step();
        ASSERT_EQ(ReviewPromptsOnScreen(), 0);
    }
}
