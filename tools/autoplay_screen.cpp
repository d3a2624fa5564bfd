// Draws the screenshot of autoplay kept in docs/: the main screen while autoplay spins, "AUTO"
// on the spin button. Usage: autoplay_screen OUTPUT.png
#include <cstdio>

#include "engine/Audio.h"
#include "engine/Display.h"
#include "engine/Renderer.h"
#include "game/Autoplay.h"
#include "game/GameHost.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "platform/store/SettingsStore.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: autoplay_screen OUTPUT.png\n");
        return 2;
    }
    engine::Audio::OpenSilent("drawing a screenshot");
    platform::MemorySettingsStore store;
    SecurityPlayerPrefs::SetStore(&store);
    SecurityPlayerPrefs::SetInt("ScatterCount", 1);
    auto display = engine::Display::OpenHeadless(640, 1136);
    engine::Renderer renderer(*display);
    int status = 1;
    {
        GameHost host(7, *platform::ParseIsoUtc("2026-12-23T09:00:00Z"), ScreenInfo{});
        host.Start();
        host.game().ToggleAutoplay();
        // Into the fourth spin, while the reels run.
        for (long frame = 0; frame < 60 * 60 && host.game().autoplay()->spins() < 4; ++frame) host.Step();
        host.StepSeconds(0.5);
        renderer.Draw(*host.root(), host.metrics().WIN_SIZE);
        const bool on = host.game().autoplay()->IsOn();
        if (on && display->Screenshot(argv[1])) {
            std::printf("wrote %s\n", argv[1]);
            status = 0;
        } else {
            std::fprintf(stderr, "autoplay_screen: %s\n", on ? "could not write the screenshot" : "autoplay stopped early");
        }
    }
    SecurityPlayerPrefs::SetStore(nullptr);
    return status;
}
