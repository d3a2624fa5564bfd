// Free games: the sequence from one free game to the next and its three popups.
#include "engine/FrameLoop.h"
#include "game/Game.h"
#include "game/Logger.h"
#include "game/widgets/Reel.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/widgets/UI.h"
#include "game/Utilities.h"

using engine::Anchor;
using engine::Color;

void Game::ResumeFreeGames() { Run(StartFreeGames(-1)); }

engine::Sequence Game::StartFreeGames(int free_new) {
    if (_freeLeft == 0) {
        // The series is over: the summary.
        PlaySound(freegamesSound, 0);
        co_await engine::Wait(1.0);
        ShowFreeAlert(_freeLeft);
        for (auto& b : buttons)
            if (auto* e = b.Get()) e->SetActive(true);
        if (auto* caption = freegamesObject.Get()) caption->Destroy();
        freegamesObject.Reset();
        _freeTotal = 0;
        SecurityPlayerPrefs::SetInt("FreeTotal", 0);
        co_return;
    }
    if (free_new > 0) {
        PlaySound(freegamesSound, 0);
        for (size_t r = 0; r < _reels.size(); ++r) _reels[r]->RunEffect(_scatterPosition[r] - 1, 5);
        co_await engine::Wait(1.0);
        ShowFreeAlert(free_new);
        SecurityPlayerPrefs::SetInt("ScatterCount", SecurityPlayerPrefs::GetInt("ScatterCount", 0) + 1);
        KeepScreenAwake(true);
        co_return;
    }
    if (free_new == -1) {
        PlaySound(freegamesSound, 0);
        ShowFreeAlert(-1);
        KeepScreenAwake(true);
        co_return;
    }
    // The next free game.
    if (!freegamesObject) {
        for (auto& b : buttons)
            if (auto* e = b.Get()) e->SetActive(false);
        if (auto* view = gameView.Get()) {
            auto caption = engine::Element::Create("");
            UI::Attach(caption, view, {SAFE_POSITION.x, SAFE_POSITION.y - 405});
            UI::Attach(UI::CreateLabel("", COMMON_FONT, "", 50, Color{1, 0, 1, 1}, {WIN_SIZE.x, 140},
                                       Anchor::MiddleCenter, 1),
                       caption.get(), {0, 0});
            freegamesObject = caption;
        }
    }
    if (auto* caption = freegamesObject.Get(); caption && !caption->children().empty()) {
        auto& label = caption->children().front()->label;
        if (label)
            label->text = "FREE GAMES " + std::to_string(_freeTotal - _freeLeft) + " OF " + std::to_string(_freeTotal);
    }
    co_await engine::Wait(0.5);
    StartSpin();
}

void Game::ShowFreeAlert(int free_new) {
    engine::Element* view = gameView.Get();
    if (!view) return;
    const engine::Outline blackOutline{Color{0, 0, 0, 0.7f}};

    auto* overlay = UI::Attach(UI::CreateImage("AlertBG", "", WIN_SIZE, Color{0, 0, 0, 0.5f}), view, {0, 0});
    auto* popup = UI::Attach(UI::CreateImage("Popup", "Images/popup", {500, 280}, true), overlay,
                             {SAFE_POSITION.x, SAFE_POSITION.y + BANNER_HEIGHT * 0.5f});
    auto* title = UI::Attach(UI::CreateImage("Title", "Images/txt_freegames", {0, 0}), popup, {0, 160});
    title->scale = {0.95f, 0.95f};
    engine::ElementRef overlayRef = overlay->Self();

    if (free_new == 0) {
        auto result = UI::CreateLabel("ResultLabel", COMMON_FONT, "FINISHED ALL FREE GAMES!\n YOU'VE EARNED :", 35,
                                      Color::White(), {500, 200}, Anchor::MiddleCenter, 1);
        result->label->outline = blackOutline;
        UI::Attach(result, popup, {0, 40});
        UI::Attach(UI::CreateButton("Close Button", "Images/bt_close", {0, 0},
                                    [this, overlayRef] {
                                        PlaySound(buttonSound, 0);
                                        KeepScreenAwake(false);
                                        if (auto* o = overlayRef.Get()) o->Destroy();
                                    }),
                   popup, {270, 190});
        auto* winnings = UI::Attach(UI::CreateImage("Winnings", "Images/number_bg", {240, 80}), popup, {0, -55});
        auto number = UI::CreateLabel("Win Number", "Fonts/Digital-7MonoA", Utilities::GroupDigits(_freeWin), 70,
                                      Color{1, 0, 0, 1}, {240, 100}, Anchor::MiddleCenter);
        number->label->outline = engine::Outline{Color{0.5f, 0, 0, 0.5f}};
        UI::Attach(number, winnings, {0, 5});
        return;
    }

    const std::string text =
        free_new > 0 ? "YOU'VE EARNED\n<size=50><color=#ffff00ff>" + std::to_string(free_new) +
                           "</color></size>\nFREE GAMES! ENJOY!"
                     : "YOU STILL HAVE\n<size=50><color=#ffff00ff>" + std::to_string(_freeLeft) +
                           "</color></size>\nFREE GAMES MORE!";
    auto result = UI::CreateLabel("ResultLabel", COMMON_FONT, text, 35, Color::White(), {500, 200},
                                  Anchor::MiddleCenter, 1);
    result->label->outline = blackOutline;
    UI::Attach(result, popup, {0, 30});
    auto* start = UI::Attach(UI::CreateButton("Start Button", "Images/bt_blue", {220, 60},
                                              [this, overlayRef] {
                                                  PlaySound(buttonSound, 0);
                                                  Run(StartFreeGames(0));
                                                  if (auto* o = overlayRef.Get()) o->Destroy();
                                              }),
                             popup, {0, -85});
    auto startLabel = UI::CreateLabel("StartLabel", BOLD_FONT, "START", 30, Color::White(), {200, 60});
    startLabel->label->outline = blackOutline;
    UI::Attach(startLabel, start, {0, 0});
}

void Game::KeepScreenAwake(bool awake) {
    if (_keepAwake) _keepAwake(awake);
}
