#include "game/Autoplay.h"

#include "engine/Input.h"
#include "game/ElementNames.h"
#include "game/Game.h"
#include "game/Logger.h"
#include "game/Style.h"
#include "game/widgets/UI.h"

namespace {

// The START button of a free-games award or resumption popup, when the overlay holds one.
engine::Element* StartButtonOf(engine::Element& overlay) {
    auto* start = overlay.Find(names::START_BUTTON);
    return start && start->button && start->activeInHierarchy() && !start->IsDestroyed() ? start : nullptr;
}

}  // namespace

Autoplay::Autoplay(Game& game, engine::Element* spinButton, engine::Element* label) : _game(game) {
    if (label) {
        _label = label->Self();
        label->SetActive(false);
    }
    if (!spinButton || !spinButton->button) return;
    _spinButton = spinButton->Self();
    // While autoplay runs, a tap on the spin button stops it instead of spinning; otherwise
    // the button does what it always did.
    auto original = spinButton->button->onClick;
    spinButton->button->onClick = [this, original] {
        if (_pressing || (!_on && !_swallowClick)) {
            if (original) original();
            return;
        }
        if (_swallowClick) {
            _swallowClick = false;
            return;
        }
        End(Stop::Tap);
    };
}

const char* Autoplay::StopText(Stop why) {
    switch (why) {
        case Stop::None: return "running";
        case Stop::Tap: return "a tap";
        case Stop::TooFewCredits: return "too few credits";
        case Stop::Popup: return "a popup";
        case Stop::BigWin: return "a big win";
        case Stop::SpinLimit: return "the spin limit";
    }
    return "";
}

void Autoplay::Begin() {
    if (_on || Covering() == Cover::Popup) return;
    _on = true;
    _spins = 0;
    _wait = PAUSE_SECONDS;  // the first press comes at once
    _wasSpinning = _game.IsSpinning();
    _lastStop = Stop::None;
    if (auto* label = _label.Get()) label->SetActive(true);
    Logger::Log("autoplay on", "Autoplay");
}

void Autoplay::End(Stop why) {
    if (!_on) return;
    _on = false;
    _lastStop = why;
    if (auto* label = _label.Get()) label->SetActive(false);
    Logger::Log(std::string("autoplay off after ") + std::to_string(_spins) + " spins: " + StopText(why), "Autoplay");
}

bool Autoplay::SpinButtonHeld() const {
    auto* spin = _spinButton.Get();
    return spin && spin->button && spin->button->isPressed && spin->activeInHierarchy();
}

Autoplay::Cover Autoplay::Covering() const {
    // The free-games award or resumption is pressed; anything else stops autoplay.
    bool startPopup = false;
    for (engine::Element* cover : _game.OpenCovers()) {
        if (!StartButtonOf(*cover)) return Cover::Popup;
        startPopup = true;
    }
    return startPopup ? Cover::FreeGamesStart : Cover::None;
}

void Autoplay::Press(const char* button) {
    engine::Element* view = _game.views().gameView.Get();
    auto* root = view ? view->parent() : nullptr;
    if (!root) return;
    _pressing = true;
    engine::Input::Tap(*root, button);
    _pressing = false;
}

void Autoplay::OnSpinEnded() {
    const Machine& machine = _game.machine();
    if (int64_t(machine.win()) >= int64_t(BIG_WIN_TIMES) * machine.TotalBet()) End(Stop::BigWin);
    else if (_spins >= MAX_SPINS) End(Stop::SpinLimit);
}

void Autoplay::Update(float dt) {
    const bool held = SpinButtonHeld();
    if (!_on) {
        // A hold of the spin button starts autoplay; its release is then no tap.
        _held = held ? _held + dt : 0;
        if (!held) _swallowClick = false;
        if (held && _held >= HOLD_SECONDS && !_swallowClick) {
            Begin();
            _swallowClick = _on;
        }
        return;
    }
    if (held) return;  // the player's finger is on the button: its release decides
    _swallowClick = false;

    // A spin under way is left alone; its end is when the stopping rules are looked at.
    if (_game.IsSpinning()) {
        _wasSpinning = true;
        _wait = 0;
        return;
    }
    if (_wasSpinning) {
        _wasSpinning = false;
        OnSpinEnded();
        if (!_on) return;
    }

    const Cover cover = Covering();
    if (cover != _lastCover) _wait = 0;  // a popup that has just opened is read before it is pressed
    _lastCover = cover;
    if (cover == Cover::Popup) {
        End(Stop::Popup);
        return;
    }
    _wait += dt;
    if (_wait < PAUSE_SECONDS) return;
    if (cover == Cover::FreeGamesStart) {
        _wait = 0;
        Press(names::START_BUTTON);
        return;
    }
    // A series of free games plays itself from one game to the next.
    if (_game.machine().InFreeGames()) return;
    _wait = 0;
    if (!_game.machine().CanPaySpin()) {
        // The press opens the free-credits popup, as a player's would.
        Press(names::SPIN_BUTTON);
        End(Stop::TooFewCredits);
        return;
    }
    Press(names::SPIN_BUTTON);
    if (_game.IsSpinning()) ++_spins;
}

// ---- the controller's side --------------------------------------------------------------

void Game::AddAutoplay() {
    auto* spin = _screen.buttons[0].Get();
    auto* machine = spin ? spin->parent() : nullptr;
    if (!machine) return;
    auto label = UI::CreateLabel("Autoplay Label", BOLD_FONT, "AUTO", 22, engine::Color{1, 0.9f, 0.1f, 1}, {110, 26});
    label->label->outline = engine::Outline{engine::Color{0, 0, 0, 0.9f}};
    UI::Attach(label, spin, {0, 33});
    _autoplay = machine->AddComponent<Autoplay>(*this, spin, label.get());
}

void Game::ToggleAutoplay() {
    if (_autoplay) _autoplay->Toggle();
}
