/*
 * Turns key and pad names into game actions, a batch's keys before its pad buttons. Spinning and
 * going back are taps on elements under _root, while autoplay is switched through the game. Key()
 * and Pad() return whether they took the name, even if the action then changed nothing.
 */
#include "game/Controls.h"

#include "engine/Input.h"
#include "game/ElementNames.h"
#include "game/Game.h"
#include "game/KeyBindings.h"
#include "game/Logger.h"

void Controls::Handle(const engine::DisplayEvents& events) {
    for (const std::string& key : events.keys) Key(key);
    for (const std::string& button : events.pad) Pad(button);
}

bool Controls::Key(const std::string& key) {
    if (key == "Escape" || key == "AC Back") {
        Back();
        return true;
    }
    // Tested before the key bindings, so a binding for this key would not be reached.
    if (key == "A") {
        ToggleAutoplay();
        return true;
    }
    if (!keybindings::ButtonForKey(key)) return false;
    keybindings::PressKey(_root, key);
    return true;
}

bool Controls::Pad(const std::string& button) {
    if (button == "a") Spin(true);
    else if (button == "b") Back();
    else if (button == "x") keybindings::PressKey(_root, "B");
    else if (button == "y") keybindings::PressKey(_root, "L");
    else if (button == "start") ToggleAutoplay();
    else return false;
    return true;
}

void Controls::Back() {
    const engine::Input::TapResult back = engine::Input::TapBack(_root);
    // Something without a back button (a free-games award) stays until it is answered.
    if (back.kind != engine::Input::TapResult::Kind::NoButton || !_game.OpenCovers().empty()) return;
    if (!_backEndsTheGame) return;
    Logger::Log("back on the main screen: the game ends", "Controls");
    // Only a flag is set here; the game runs on until its holder acts on it.
    _quitAsked = true;
}

void Controls::Spin(bool startFreeGames) {
    // A successful START tap ends the call, so one press can't also spin.
    if (startFreeGames && engine::Input::Tap(_root, names::START_BUTTON)) return;
    engine::Input::Tap(_root, names::SPIN_BUTTON);
}

void Controls::ToggleAutoplay() {
    // As holding the spin button would: only where it can be reached.
    if (keybindings::IsReachable(_root, names::SPIN_BUTTON)) _game.ToggleAutoplay();
}
