#include "game/ScreenLayout.h"

engine::Element* ScreenLayout::Place(engine::Element* element, const ScreenMetrics& metrics, Rule rule) {
    if (!element || !rule) return element;
    rule(*element, metrics);
    // Popups come and go all game long: the rules of the ones gone are let go here too.
    std::erase_if(_placed, [](const auto& placed) { return !placed.first; });
    _placed.emplace_back(element->Self(), std::move(rule));
    return element;
}

void ScreenLayout::Apply(const ScreenMetrics& metrics) {
    std::erase_if(_placed, [](const auto& placed) { return !placed.first; });
    // A rule that opens or closes something changes no list being walked.
    const auto placed = _placed;
    for (const auto& [element, rule] : placed)
        if (auto* e = element.Get()) rule(*e, metrics);
}
