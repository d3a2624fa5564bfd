#pragma once
#include <string>

#include "engine/Element.h"
#include "engine/Input.h"
#include "game/ElementNames.h"

// The window's keys for the main screen's buttons. A key does exactly what a tap at its
// button's place would do, so nothing while a popup, a dialog or a service screen covers it.
namespace keybindings {

// The button a key stands for; nullptr for a key that stands for none.
inline const char* ButtonForKey(const std::string& key) {
    if (key == "Space" || key == "Return" || key == "Keypad Enter") return names::SPIN_BUTTON;
    if (key == "B") return names::BET_BUTTON;
    if (key == "L") return names::PAYLINE_BUTTON;
    if (key == "P") return "Paytable Area";
    return nullptr;
}

// Whether a tap at the place of that button would reach it (nothing covers it).
inline bool IsReachable(engine::Element& root, const std::string& name) {
    engine::Element* e = engine::Input::FindButton(root, name);
    return e && engine::Input::ButtonAt(root, e->WorldPosition()) == e;
}

// Taps the key's button at its place; false when the key has no button or something covers it.
inline bool PressKey(engine::Element& root, const std::string& key) {
    const char* button = ButtonForKey(key);
    return button && engine::Input::Tap(root, button);
}

}  // namespace keybindings
