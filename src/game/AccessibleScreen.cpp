/*
 * Takes a snapshot of the open covers and the pressable buttons, then writes it as JSON. Of()
 * titles the covers in the order the game lists them and ties a button to its cover by position,
 * so dialogs can't be reordered or thinned without renumbering the buttons. ToJson() works from
 * that snapshot alone and turns world coordinates into shares of the view.
 */
#include "game/AccessibleScreen.h"

#include <cstdio>
#include <utility>

#include "engine/Json.h"
#include "engine/Pressable.h"
#include "game/Game.h"

namespace {

bool Shown(const engine::Element& e) { return e.activeSelf() && !e.IsDestroyed(); }

// Depth first, a parent before its children. A hidden element ends the search of its whole branch,
// and a label whose plain text is empty is passed over.
const engine::Element* FirstLabel(const engine::Element& e) {
    if (!Shown(e)) return nullptr;
    if (e.label && !engine::PlainText(e.label->text).empty()) return &e;
    for (const auto& child : e.children())
        if (const engine::Element* found = FirstLabel(*child)) return found;
    return nullptr;
}

const engine::Element* FindShown(const engine::Element& e, const std::string& name) {
    if (!Shown(e)) return nullptr;
    if (e.name() == name) return &e;
    for (const auto& child : e.children())
        if (const engine::Element* found = FindShown(*child, name)) return found;
    return nullptr;
}

// The words of the titles drawn as pictures.
constexpr std::pair<const char*, const char*> TITLE_PICTURES[] = {
    {"Images/txt_freecredits", "FREE CREDITS"},
    {"Images/txt_freegames", "FREE GAMES"},
};

// A dialog's title: its "Title" label or the words of its title picture, else its first text.
std::string TitleOf(const engine::Element& cover) {
    // A "Title" with neither text nor a listed picture falls through to the first label, and a
    // cover without any text goes by its element name.
    if (const engine::Element* title = FindShown(cover, "Title")) {
        if (title->label && !engine::PlainText(title->label->text).empty()) return engine::PlainText(title->label->text);
        if (title->image)
            for (const auto& [picture, words] : TITLE_PICTURES)
                if (title->image->picture == picture) return words;
    }
    const engine::Element* text = FirstLabel(cover);
    return text ? engine::PlainText(text->label->text) : cover.name();
}

// An element counts as within itself; a null e gives false.
bool Within(const engine::Element* e, const engine::Element* ancestor) {
    for (; e; e = e->parent())
        if (e == ancestor) return true;
    return false;
}

std::string Share(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", double(value));
    return text;
}

}  // namespace

AccessibleScreen AccessibleScreen::Of(const Game& game, engine::Element& root) {
    AccessibleScreen screen;
    // The search below runs from the back, so the last cover counts as the top-most. An index into
    // covers is also the index of its title in dialogs.
    const std::vector<engine::Element*> covers = game.OpenCovers();
    for (const engine::Element* cover : covers) screen.dialogs.push_back({TitleOf(*cover)});
    for (const engine::PressableButton& pressable : engine::PressableButtons(root)) {
        Button button{pressable.caption, pressable.centre, pressable.size, -1, pressable.element->button->isBack};
        // The top-most cover that holds it: the one it closes or answers.
        for (size_t i = covers.size(); i-- > 0;)
            if (Within(pressable.element, covers[i])) {
                button.dialog = int(i);
                break;
            }
        screen.buttons.push_back(std::move(button));
    }
    return screen;
}

std::string AccessibleScreen::ToJson(engine::Vec2 worldSize) const {
    std::string out = "{\"dialogs\":[";
    for (size_t i = 0; i < dialogs.size(); ++i)
        out += std::string(i ? "," : "") + "{\"title\":" + engine::JsonString(dialogs[i].title) + "}";
    out += "],\"buttons\":[";
    // A zero or negative side is replaced by 1, which keeps the divisions below finite.
    const float w = worldSize.x > 0 ? worldSize.x : 1, h = worldSize.y > 0 ? worldSize.y : 1;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const Button& b = buttons[i];
        // The origin is the view's middle and y points up, hence the 0.5 and the flipped sign. In
        // an 800 by 600 view, a 200 by 100 button centred at (100, 50) gets left 0.5 and top
        // 0.3333.
        const float left = (b.centre.x - b.size.x / 2) / w + 0.5f;
        const float top = 0.5f - (b.centre.y + b.size.y / 2) / h;
        out += std::string(i ? "," : "") + "{\"caption\":" + engine::JsonString(b.caption) + ",\"x\":" + Share(left) +
               ",\"y\":" + Share(top) + ",\"w\":" + Share(b.size.x / w) + ",\"h\":" + Share(b.size.y / h) +
               ",\"dialog\":" + std::to_string(b.dialog) + ",\"back\":" + (b.isBack ? "true" : "false") + "}";
    }
    return out + "]}";
}
