// Draws the screenshots of the popups kept in docs/: the free-credits popup counting down and
// with a gift to collect, the "EARNED COINS" alert over it, the notice of a stake the balance
// can't pay once it has closed, the settings popup with and without its bottom row, and the
// review prompt. Usage: popup_screens OUTPUT_FOLDER
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "engine/Audio.h"
#include "engine/Display.h"
#include "engine/Input.h"
#include "engine/Renderer.h"
#include "game/GameHost.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "platform/notifications/NotificationService.h"
#include "platform/store/SettingsStore.h"

namespace {

// A notification service whose permission has been granted: the settings popup then needs
// no way to the notification settings.
class GrantedNotifications : public platform::NullNotificationService {
public:
    Permission PermissionStatus() const override { return Permission::Allowed; }
};

struct Session {
    platform::MemorySettingsStore store;
    GrantedNotifications granted;
    std::unique_ptr<engine::Display> display = engine::Display::OpenHeadless(640, 1136);
    std::unique_ptr<engine::Renderer> renderer = std::make_unique<engine::Renderer>(*display);
    std::unique_ptr<GameHost> host;

    explicit Session(const std::function<void()>& prepare, bool permissionGranted = false) {
        SecurityPlayerPrefs::SetStore(&store);
        if (prepare) prepare();
        GameServices services;
        if (permissionGranted) services.notifications = &granted;
        host = std::make_unique<GameHost>(1, *platform::ParseIsoUtc("2026-12-23T09:00:00Z"), ScreenInfo{},
                                          std::chrono::seconds(0), services);
        host->Start();
    }
    ~Session() {
        host.reset();
        SecurityPlayerPrefs::SetStore(nullptr);
    }
    Game& game() { return host->game(); }
    bool Tap(const char* name) { return engine::Input::Tap(*host->root(), name); }
    bool Shot(const std::string& path) {
        renderer->Draw(*host->root(), host->metrics().WIN_SIZE);
        const bool ok = display->Screenshot(path);
        std::printf("%s %s\n", ok ? "wrote" : "could not write", path.c_str());
        return ok;
    }
};

bool FreeCredits(const std::string& out) {
    bool ok = true;
    {
        Session s(nullptr);  // a fresh install: both gifts counting down
        ok = s.Tap("FreeCredit Button") && ok;
        s.host->StepSeconds(1.5);
        ok = s.Shot(out + "/free-credits-countdown.png") && ok;
    }
    {
        Session s([] {
            SecurityPlayerPrefs::SetLong("Credit", 200);
            SecurityPlayerPrefs::SetString("hourly", "2026-12-23 08:00:00");
        });
        ok = s.Tap("FreeCredit Button") && ok;
        s.host->StepSeconds(1.5);
        ok = s.Shot(out + "/free-credits-collect.png") && ok;
        s.game().OnVideoFinished(true);  // what a video watched to the end answers
        s.host->StepSeconds(0.2);
        ok = s.Shot(out + "/free-credits-earned.png") && ok;
    }
    {
        Session s([] {  // a stake the balance can't pay: SPIN opens the popup, closing it says why
            SecurityPlayerPrefs::SetLong("Credit", 139);
            SecurityPlayerPrefs::SetInt("Bet", 9);
            SecurityPlayerPrefs::SetInt("Payline", 20);
        });
        ok = s.Tap("Spin Button") && ok;
        ok = s.Tap("Close") && ok;
        s.host->StepSeconds(0.5);
        ok = s.Shot(out + "/stake-notice.png") && ok;
    }
    return ok;
}

bool Settings(const std::string& out) {
    bool ok = true;
    {
        Session s(nullptr);  // no permission to notify yet: the bottom row holds its button
        ok = s.Tap("SettingButton") && ok;
        s.host->Step();
        ok = s.Shot(out + "/settings.png") && ok;
    }
    {
        Session s(nullptr, true);
        ok = s.Tap("SettingButton") && ok;
        s.host->Step();
        ok = s.Shot(out + "/settings-no-bottom-row.png") && ok;
    }
    {
        Session s(nullptr);
        s.game().ShowReview(true);
        s.host->Step();
        ok = s.Shot(out + "/review-prompt.png") && ok;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: popup_screens OUTPUT_FOLDER\n");
        return 2;
    }
    engine::Audio::OpenSilent("drawing screenshots");
    const bool ok = FreeCredits(argv[1]) & Settings(argv[1]);
    return ok ? 0 : 1;
}
