/*
 * Lists the buttons that can be tapped at the moment and works out the words on them. A walk down
 * the element tree leaves out hidden branches and puts each interactable button's centre to the
 * input's hit test; the buttons that pass are then sorted into rows. Label texts go through the
 * rich-text parser to lose their tags before they serve as captions. The entries point into the
 * element tree and describe it as it stood during the call.
 */
#include "engine/Pressable.h"

#include <algorithm>
#include <cmath>

#include "engine/Input.h"
#include "engine/Text.h"

namespace engine {

namespace {

bool Shown(const Element& e) { return e.activeSelf() && !e.IsDestroyed(); }

// The size of what takes the button's taps: its image, else its label, scaled as drawn.
Vec2 TapSize(const Element& e) {
    Vec2 size;
    if (e.image && e.image->enabled && e.image->raycastTarget) size = e.image->size;
    else if (e.label && e.label->raycastTarget) size = e.label->size;
    const Vec2 scale = e.WorldScale();
    // A mirrored element has a negative scale, and the row grouping needs heights that are not
    // negative.
    return {std::fabs(size.x * scale.x), std::fabs(size.y * scale.y)};
}

void CollectLabelTexts(const Element& e, std::string& out) {
    if (!Shown(e)) return;
    if (e.label) {
        const std::string text = PlainText(e.label->text);
        if (!text.empty()) out += (out.empty() ? "" : " ") + text;
    }
    for (const auto& child : e.children()) CollectLabelTexts(*child, out);
}

// Descends before testing the element itself, so a button nested in another is listed too. A
// hidden element ends the walk for its whole subtree.
void CollectButtons(Element& root, Element& e, std::vector<PressableButton>& out) {
    if (!Shown(e)) return;
    for (const auto& child : e.children()) CollectButtons(root, *child, out);
    if (!e.button || !e.button->interactable) return;
    const Vec2 centre = e.WorldPosition();
    if (Input::ButtonAt(root, centre) != &e) return;  // covered, or takes no taps at its centre
    out.push_back({&e, CaptionOf(e), centre, TapSize(e)});
}

}  // namespace

std::string PlainText(const std::string& richText) {
    std::string joined;
    for (const TextSpan& span : ParseRichText(richText, 1, Color{})) joined += span.text;
    std::string out;
    for (char c : joined) {
        const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (space) {
            // Leading whitespace adds nothing and a run adds one space, so at most one is left to
            // trim at the end.
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string CaptionOf(const Element& button) {
    if (button.button && !button.button->caption.empty()) return button.button->caption;
    std::string texts;
    CollectLabelTexts(button, texts);
    return texts.empty() ? button.name() : texts;
}

std::vector<PressableButton> PressableButtons(Element& root) {
    std::vector<PressableButton> buttons;
    CollectButtons(root, root, buttons);
    // Reading order: a button whose centre lies within half a height of the row's first
    // button belongs to that row.
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](const PressableButton& a, const PressableButton& b) { return a.centre.y > b.centre.y; });
    std::vector<PressableButton> ordered;
    ordered.reserve(buttons.size());
    for (size_t rowStart = 0; rowStart < buttons.size();) {
        const PressableButton& first = buttons[rowStart];
        size_t rowEnd = rowStart + 1;
        while (rowEnd < buttons.size()) {
            // The smaller height decides: centres at 100 and 85 with heights 40 and 20 give half =
            // 10, so the gap of 15 starts a new row. The floor of 1 lets level buttons of no
            // height share a row.
            const float half = std::min(first.size.y, buttons[rowEnd].size.y) / 2;
            if (first.centre.y - buttons[rowEnd].centre.y >= std::max(half, 1.0f)) break;
            ++rowEnd;
        }
        std::stable_sort(buttons.begin() + long(rowStart), buttons.begin() + long(rowEnd),
                         [](const PressableButton& a, const PressableButton& b) { return a.centre.x < b.centre.x; });
        ordered.insert(ordered.end(), buttons.begin() + long(rowStart), buttons.begin() + long(rowEnd));
        rowStart = rowEnd;
    }
    return ordered;
}

}  // namespace engine
