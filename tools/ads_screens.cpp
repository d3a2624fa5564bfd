// Draws the test ad network's screenshots kept in docs/: the consent form of a first start,
// the main screen with the test banner, a full-screen test ad, and the question of a
// rewarded video closed before its end. Usage: ads_screens OUTPUT_FOLDER
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/Audio.h"
#include "engine/Display.h"
#include "engine/Input.h"
#include "engine/Renderer.h"
#include "game/GameHost.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "platform/ads/TestAdNetwork.h"
#include "platform/store/SettingsStore.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ads_screens OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string out = argv[1];
    engine::Audio::OpenSilent("screenshots");
    const auto consentDir = std::filesystem::temp_directory_path() / "vortalux-ads-screens";
    std::filesystem::remove_all(consentDir);

    platform::MemorySettingsStore store;
    SecurityPlayerPrefs::SetStore(&store);
    auto display = engine::Display::OpenHeadless(640, 1136);
    engine::Renderer renderer(*display);
    auto network = platform::TestAdNetwork::Create(platform::TestAdSettings{}, consentDir);
    GameServices services;
    services.ads = &network->ads();
    services.videoAds = &network->videoAds();
    int status = 0;
    {
        GameHost host(1, *platform::ParseIsoUtc("2026-12-23T09:00:00Z"), ScreenInfo{}, std::chrono::seconds(0), services);
        network->Attach(host.serviceLayer(), {640, 1136, 0, host.metrics().WIN_SIZE});
        host.Start();
        auto shot = [&](const std::string& name) {
            renderer.Draw(*host.root(), host.metrics().WIN_SIZE);
            const std::string path = out + "/" + name;
            const bool ok = display->Screenshot(path);
            std::printf("%s %s\n", ok ? "wrote" : "could not write", path.c_str());
            if (!ok) status = 1;
        };
        // Each tap as a player's finger would make it; one that is covered spoils the pictures.
        auto tap = [&](const char* name) {
            if (engine::Input::Tap(*host.root(), name)) return;
            std::fprintf(stderr, "ads_screens: could not tap %s\n", name);
            status = 1;
        };
        host.StepSeconds(0.1);
        shot("ads-consent-form.png");
        tap("Consent Button");
        host.StepSeconds(2);
        shot("ads-banner.png");
        host.game().ShowInterstitial([] {});
        host.StepSeconds(2);
        shot("ads-interstitial.png");
        tap("AdClose");
        host.StepSeconds(0.5);
        // A rewarded video from the free-credits popup, closed before its end: the question.
        tap("FreeCredit Button");
        host.StepSeconds(1.5);
        tap("RewardAdsButton");
        host.StepSeconds(1.5);
        tap("AdClose");
        host.StepSeconds(0.1);
        shot("ads-close-question.png");
    }
    std::filesystem::remove_all(consentDir);
    SecurityPlayerPrefs::SetStore(nullptr);
    return status;
}
