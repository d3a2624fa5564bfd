#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "engine/Element.h"
#include "game/ScreenMetrics.h"

// Where the elements that follow the screen stand: each is placed by its rule from the
// screen's metrics when it is made, and placed again by the same rule when the screen changes
// (a phone turned, a window or a page resized), so that the game then stands as it would had it
// started on that screen, with everything in play left as it is.
class ScreenLayout {
public:
    using Rule = std::function<void(engine::Element&, const ScreenMetrics&)>;

    // Applies rule to element now and at every later Apply while the element lives.
    engine::Element* Place(engine::Element* element, const ScreenMetrics& metrics, Rule rule);
    // Every live element placed again for metrics; the rules of destroyed ones are dropped.
    void Apply(const ScreenMetrics& metrics);
    size_t PlacedCount() const { return _placed.size(); }

private:
    std::vector<std::pair<engine::ElementRef, Rule>> _placed;
};
