#pragma once
// Whether every text shown under an element reads at a size in CSS pixels: each at the size it
// is drawn (a text shrunk into its box counts at its shrunk size), on a screen of that many
// design units per CSS pixel at that pixel ratio.
#include <gtest/gtest.h>

#include <functional>

#include "engine/Element.h"
#include "engine/Text.h"

namespace testsupport {

inline void ExpectTextsAtLeast(engine::Element& root, float cssPixels, float unitsPerCssPixel, float pixelRatio) {
    auto& text = engine::TextEngine::Get();
    std::function<void(engine::Element&)> check = [&](engine::Element& e) {
        if (!e.activeSelf() || e.IsDestroyed()) return;
        if (e.label && !e.label->text.empty()) {
            const float pixelsPerUnit = e.WorldScale().y / unitsPerCssPixel * pixelRatio;
            const float drawn = float(text.FittedSize(*e.label, pixelsPerUnit)) * e.WorldScale().y;
            EXPECT_GE(drawn / unitsPerCssPixel, cssPixels - 0.01f) << e.name() << ": \"" << e.label->text << "\"";
        }
        for (auto& child : e.children()) check(*child);
    };
    check(root);
}

}  // namespace testsupport
