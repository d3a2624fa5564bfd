// Free games: the sequence from one free game to the next and its three popups.
#include "engine/FrameLoop.h"
#include "game/Game.h"
#include "game/save/StoredKeys.h"
#include "game/ElementNames.h"
#include "game/Style.h"
#include "game/popups/Popup.h"
#include "game/Logger.h"
#include "game/widgets/Reel.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/widgets/UI.h"
#include "game/Utilities.h"

using engine::Anchor;
using engine::Color;

void Game::ResumeFreeGames() { Run(StartFreeGames(-1)); }

// Takes one step of a series. With no games left it shows the summary, whatever the argument;
// otherwise a positive free_new announces that many new games, -1 announces a resumed series, and
// 0 plays the next game. The award and resume branches end at their popup, whose START button
// calls this again with 0.
engine::Sequence Game::StartFreeGames(int free_new) {
    if (_machine.freeLeft() == 0) {
        // The series is over: the summary.
        isFreeGamesPending = true;
        PlaySound(_sounds.freegamesSound, 0);
        co_await engine::Wait(1.0);
        isFreeGamesPending = false;
        _announcer.Say(Announcer::FreeGamesOver(_machine.freeWin()));
        // The summary reads the series' winnings from the machine, so it is built before
        // EndFreeGames closes the series.
        ShowFreeAlert(_machine.freeLeft());  // 0: the summary
        for (auto& b : _screen.buttons)
            if (auto* e = b.Get()) e->SetActive(true);
        if (auto* caption = freegamesObject.Get()) caption->Destroy();
        freegamesObject.Reset();
        _machine.EndFreeGames();
        // The stored total goes back to 0 with the end of the series, and the stored count of
        // finished series goes up by one.
        SecurityPlayerPrefs::SetInt(keys::FREE_TOTAL, 0);
        SecurityPlayerPrefs::SetInt(keys::FREE_SERIES, SecurityPlayerPrefs::GetInt(keys::FREE_SERIES, 0) + 1);
        co_return;
    }
    if (free_new > 0) {
        isFreeGamesPending = true;
        PlaySound(_sounds.freegamesSound, 0);
        const std::vector<Reel*>& reels = _screen._reels;
        // Scatter rows 0…2 become offsets -1…1 from the reel's centre, as for the paylines.
        for (size_t r = 0; r < reels.size(); ++r) reels[r]->RunEffect(_machine.scatterPosition()[r] - 1, 5);
        co_await engine::Wait(1.0);
        isFreeGamesPending = false;
        ShowFreeAlert(free_new);  // "ScatterCount" was stored with the award, at the settlement
        KeepScreenAwake(true);
        co_return;
    }
    if (free_new == -1) {
        PlaySound(_sounds.freegamesSound, 0);
        ShowFreeAlert(-1);
        KeepScreenAwake(true);
        co_return;
    }
    // The next free game.
    isFreeGamesPending = true;
    // An empty reference means that the series has no caption yet: the buttons are hidden and the
    // caption is made once. Later games find it and change just its text; the summary branch
    // destroys it and shows the buttons again.
    if (!freegamesObject) {
        for (auto& b : _screen.buttons)
            if (auto* e = b.Get()) e->SetActive(false);
        if (auto* view = _views.gameView.Get()) {
            // Where the button row stands, which the series hides.
            auto caption = engine::Element::Create("");
            UI::Attach(caption, view, {0, 0});
            auto* text = UI::Attach(UI::CreateLabel("", COMMON_FONT, "", 50, Color{1, 0, 1, 1}, {_metrics.WIN_SIZE.x, 140},
                                                    Anchor::MiddleCenter, 1),
                                    caption.get(), {0, 0});
            // The placement is a function of the metrics, so it can be worked out anew for another
            // screen. It holds the label by reference rather than by pointer, because the label
            // may be destroyed before the function is called again.
            _layout.Place(caption.get(), _metrics, [text = engine::ElementRef(text->Self())](engine::Element& e, const ScreenMetrics& m) {
                e.position = {m.SAFE_POSITION.x, m.BOARD_POSITION.y - 405 * m.BOARD_SCALE};
                e.scale = engine::Vec2{m.BOARD_SCALE, m.BOARD_SCALE};
                // The caption is scaled by BOARD_SCALE, so the label's width is divided by it to
                // span the window: at a width of 960 and a scale of 0.8 it is set to 1200, which
                // is drawn 960 wide.
                if (auto* label = text.Get()) label->label->size.x = m.WIN_SIZE.x / m.BOARD_SCALE;
            });
            freegamesObject = caption;
        }
    }
    // The label is the caption's first child, attached when the caption was made. With 10 games in
    // total and 7 left the text reads "FREE GAMES 3 OF 10".
    if (auto* caption = freegamesObject.Get(); caption && !caption->children().empty()) {
        auto& label = caption->children().front()->label;
        if (label)
            label->text = "FREE GAMES " + std::to_string(_machine.freeTotal() - _machine.freeLeft()) + " OF " +
                          std::to_string(_machine.freeTotal());
    }
    co_await engine::Wait(0.5);
    // A popup or service screen that opened meanwhile (the promotion, a form) is closed first.
    while (!OpenCovers().empty()) co_await engine::NextFrame();
    // The flag stays up through the pause and the wait for covers, and falls in the same step that
    // starts the spin.
    isFreeGamesPending = false;
    StartSpin();
}

// Here 0 means the summary, unlike in StartFreeGames, where 0 asks for the next game.
void Game::ShowFreeAlert(int free_new) {
    if (free_new == 0) ShowFreeGamesSummary();
    else if (free_new > 0) ShowFreeGamesAward(free_new);
    else ShowFreeGamesResume();
}

// Opens the frame and title that the three popups share. The panel can be null, so callers test it
// before they attach anything.
popups::Popup Game::OpenFreeGamesPopup() {
    auto popup = popups::Popup::Open(_views.gameView.Get(), PopupFrame(), {500, 280});
    if (auto* panel = popup.panel()) {
        auto* title = UI::Attach(UI::CreateImage("Title", "Images/txt_freegames", {0, 0}), panel, {0, 160});
        title->scale = {0.95f, 0.95f};
    }
    return popup;
}

// Position, size and banner height are passed as they are now; the pointers lead to the
// controller's own layout and metrics, which must outlive the popup.
popups::Frame Game::PopupFrame() {
    return {_metrics.SAFE_POSITION, _metrics.WIN_SIZE, _metrics.BANNER_HEIGHT, &_layout, &_metrics};
}

void Game::ShowFreeGamesSummary() {
    auto popup = OpenFreeGamesPopup();
    auto* panel = popup.panel();
    if (!panel) return;
    auto result = UI::CreateLabel("ResultLabel", COMMON_FONT, "FINISHED ALL FREE GAMES!\n YOU'VE EARNED :", 35,
                                  style::WHITE, {500, 200}, Anchor::MiddleCenter, 1);
    result->label->outline = engine::Outline{style::TEXT_OUTLINE};
    UI::Attach(result, panel, {0, 40});
    // The handler keeps its own copy of the popup handle, since the local one is gone by the time
    // the button is pressed.
    popup.AddCloseButton([this, popup] {
        PlaySound(_sounds.buttonSound, 0);
        KeepScreenAwake(false);
        popup.Close();
    });
    auto* winnings = UI::Attach(UI::CreateImage("Winnings", "Images/number_bg", {240, 80}), panel, {0, -55});
    auto number = UI::CreateLabel("Win Number", NUMBER_FONT, Utilities::GroupDigits(_machine.freeWin()), 70, style::RED,
                                  {240, 100}, Anchor::MiddleCenter);
    number->label->outline = engine::Outline{style::DIGIT_OUTLINE};
    UI::Attach(number, winnings, {0, 5});
}

void Game::ShowFreeGamesAward(int free_new) {
    ShowFreeGamesStart("YOU'VE EARNED\n<size=50><color=#ffff00ff>" + std::to_string(free_new) +
                       "</color></size>\nFREE GAMES! ENJOY!");
}

void Game::ShowFreeGamesResume() {
    ShowFreeGamesStart("YOU STILL HAVE\n<size=50><color=#ffff00ff>" + std::to_string(_machine.freeLeft()) +
                       "</color></size>\nFREE GAMES MORE!");
}

// Builds the popup that the award and the resumed series share; they differ in the text alone.
void Game::ShowFreeGamesStart(const std::string& text) {
    auto popup = OpenFreeGamesPopup();
    auto* panel = popup.panel();
    if (!panel) return;
    const engine::Outline outline{style::TEXT_OUTLINE};
    auto result = UI::CreateLabel("ResultLabel", COMMON_FONT, text, 35, style::WHITE, {500, 200},
                                  Anchor::MiddleCenter, 1);
    result->label->outline = outline;
    UI::Attach(result, panel, {0, 30});
    auto* start = UI::Attach(UI::CreateButton(names::START_BUTTON, "Images/bt_blue", {220, 60},
                                              [this, popup] {
                                                  PlaySound(_sounds.buttonSound, 0);
                                                  // Only a series that waits for its next game
                                                  // goes on: never a second one beside it.
                                                  if (_machine.InFreeGames() && !isSpinning && !isFreeGamesPending)
                                                      Run(StartFreeGames(0));
                                                  // Closing comes after the series is set going. That
                                                  // step waits half a second before it looks for open
                                                  // covers, so it doesn't test for them during this
                                                  // press.
                                                  popup.Close();
                                              }),
                             panel, {0, -85});
    auto startLabel = UI::CreateLabel("StartLabel", BOLD_FONT, "START", 30, style::WHITE, {200, 60});
    startLabel->label->outline = outline;
    UI::Attach(startLabel, start, {0, 0});
}

// Free games keep the screen from sleeping until their summary is closed.
void Game::KeepScreenAwake(bool awake) { _services.device->KeepScreenAwake(awake); }
