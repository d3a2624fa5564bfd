// The desktop window's own behaviour: its icon, full screen and back, and the keys it reports.
// SDL's dummy video driver stands in for a screen.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/BuildSettings.h"
#include "engine/Display.h"

using namespace engine;

namespace {

// Windows are opened on the dummy driver and used through Display: key events enter by SDL's own
// queue and come out of PollEvents as names, and a change to full screen is read back from the
// sizes. Headless displays are given some of the same calls, to show what they decline. The driver
// hint has to be set before OpenWindow starts SDL's video, and it is withdrawn afterwards so that
// it does not linger for later code.
std::unique_ptr<Display> DummyWindow(int w, int h) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    auto window = Display::OpenWindow("test", w, h, true);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return window;
}

// SDL_PushEvent copies the event into the queue, so the local one may go out of scope. The repeat
// flag is what SDL sets on the key-downs of a held key.
void PushKey(SDL_Keycode key, Uint16 mod, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

}  // namespace

TEST(DesktopWindow, AltEnterIsTheFullScreenKeyAndNeverAPlainEnter) {
    auto window = DummyWindow(200, 300);
    ASSERT_NE(window, nullptr);
    // Takes away whatever opening the window queued, so that the next poll reports only the keys
    // pushed below.
    window->PollEvents();
    PushKey(SDLK_RETURN, KMOD_LALT);
    PushKey(SDLK_RETURN, KMOD_NONE);
    PushKey(SDLK_KP_ENTER, KMOD_RALT);
    PushKey(SDLK_F11, KMOD_NONE);
    PushKey(SDLK_F11, KMOD_NONE, true);  // a held key counts once
    PushKey(SDLK_RETURN, KMOD_LSHIFT);
    // Six keys go in and five names come out, as the repeated F11 is dropped. Either Alt key gives
    // the prefix, the keypad's Enter reads as Return, and Shift leaves the name unchanged.
    EXPECT_EQ(window->PollEvents().keys,
              (std::vector<std::string>{"Alt+Return", "Return", "Alt+Return", "F11", "Return"}));
}

TEST(DesktopWindow, FullScreenAndBackKeepsTheWindowsSizeToRemember) {
    auto window = DummyWindow(200, 300);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsFullscreen());
    EXPECT_EQ(window->WindowedSize(), (PixelSize{200, 300}));

    window->SetFullscreen(true);
    EXPECT_TRUE(window->IsFullscreen());
    window->PollEvents();
    SDL_DisplayMode desktop;
    // The expected size is asked of SDL, so the test does not depend on the mode the dummy driver
    // happens to have.
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
    EXPECT_EQ(window->Size(), (PixelSize{desktop.w, desktop.h}));  // the frame follows the screen
    EXPECT_EQ(window->WindowedSize(), (PixelSize{200, 300}));      // what the next start opens at

    window->SetFullscreen(false);
    window->PollEvents();
    EXPECT_FALSE(window->IsFullscreen());
    EXPECT_EQ(window->WindowedSize(), (PixelSize{200, 300}));
    EXPECT_EQ(window->Size(), (PixelSize{200, 300}));

    // A headless display ignores the request and has no windowed size to remember: it answers an
    // empty PixelSize and not its own 20 by 20.
    auto headless = Display::OpenHeadless(20, 20);
    headless->SetFullscreen(true);
    EXPECT_FALSE(headless->IsFullscreen());
    EXPECT_EQ(headless->WindowedSize(), (PixelSize{}));
}

TEST(DesktopWindow, TheIconIsDrawnFromTheProgramsPicture) {
    auto window = DummyWindow(100, 100);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->SetIcon((std::filesystem::path(VORTALUX_SOURCE_DIR) / "resources") / "Icons" / "vortalux.svg"));
    EXPECT_FALSE(window->SetIcon((std::filesystem::path(VORTALUX_SOURCE_DIR) / "resources") / "Icons" / "missing.svg"));
    EXPECT_FALSE(Display::OpenHeadless(10, 10)->SetIcon((std::filesystem::path(VORTALUX_SOURCE_DIR) / "resources") / "Icons" / "vortalux.svg"));
}

TEST(DesktopWindow, AnOpenGlDrawnOnTheCpuIsToldFromAGraphicsCard) {
    struct Case {
        const char* glRenderer;
        bool onTheCpu;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"LLVMPIPE (LLVM 19.1.7, 128 bits)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"", false},
    };
    // Letter case must not matter, as both spellings of llvmpipe show. The word LLVM alone is no
    // sign of drawing on the CPU, since the Radeon's name holds it too, and an empty name counts
    // as a card.
    for (const Case& c : cases) EXPECT_EQ(IsSoftwareOpenGl(c.glRenderer), c.onTheCpu) << c.glRenderer;
}
