#pragma once
#include <string>

#include "engine/Element.h"

class Game;

// Autoplay: presses what a player would press — the spin button, and the START button of a
// free-games award — until one of its stopping rules holds. Every spin it starts is the spin
// button's own spin cycle; it never presses while a spin is under way.
//
// Lives on the machine (always active); it watches the spin button for a hold of
// HOLD_SECONDS, and takes over the button's click while it runs, so that a tap stops it.
class Autoplay : public engine::Component {
public:
    static constexpr float HOLD_SECONDS = 0.6f;
    static constexpr int MAX_SPINS = 100;      // spin-button presses in one run
    static constexpr int BIG_WIN_TIMES = 50;   // a win of this many total bets stops it
    static constexpr float PAUSE_SECONDS = 0.5f;  // from the end of a spin, or a popup, to the next press

    enum class Stop { None, Tap, TooFewCredits, Popup, BigWin, SpinLimit };

    // spinButton: the main screen's spin button; label: its "AUTO" sign, shown while running.
    Autoplay(Game& game, engine::Element* spinButton, engine::Element* label);

    // Starts, unless it runs already or a popup or dialog other than a free-games award is open.
    void Begin();
    void End(Stop why);
    void Toggle() { IsOn() ? End(Stop::Tap) : Begin(); }

    bool IsOn() const { return _on; }
    int spins() const { return _spins; }
    Stop lastStop() const { return _lastStop; }
    static const char* StopText(Stop why);

    void Update(float dt) override;

private:
    // What is open over the game: nothing, the free-games award or resumption (its START is
    // pressed), or any other popup or dialog.
    enum class Cover { None, FreeGamesStart, Popup };
    Cover Covering() const;
    void Press(const char* button);
    void OnSpinEnded();
    bool SpinButtonHeld() const;

    Game& _game;
    engine::ElementRef _spinButton, _label;
    bool _on = false;
    bool _pressing = false;      // autoplay's own press is under way
    bool _swallowClick = false;  // the release of the hold that started it is no tap
    bool _wasSpinning = false;
    float _held = 0;
    float _wait = 0;
    int _spins = 0;
    Stop _lastStop = Stop::None;
    Cover _lastCover = Cover::None;
};
