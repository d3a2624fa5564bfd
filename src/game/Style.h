#pragma once
#include "engine/Element.h"

// The game's fonts and its recurring colours and outlines, named once.
namespace style {

// The four font names of the game (the engine maps each to a font file).
inline constexpr const char* NUMBER_FONT = "Fonts/Digital-7MonoA";
inline constexpr const char* COMMON_FONT = "Fonts/Exo2-Bold";
inline constexpr const char* TITLE_FONT = "Fonts/Titania-Regular";
inline constexpr const char* BOLD_FONT = "Fonts/Exo2-ExtraBold";

inline constexpr engine::Color WHITE{1, 1, 1, 1};
inline constexpr engine::Color RED{1, 0, 0, 1};
inline constexpr engine::Color MAGENTA{1, 0, 1, 1};
// The night purple around the game, where a screen shows more than the game's background
// covers (the page's colour too, web/vortalux-page.css).
inline constexpr engine::Color BACKGROUND{18 / 255.0f, 4 / 255.0f, 36 / 255.0f, 1};
// The half-transparent black of a modal popup's overlay.
inline constexpr engine::Color OVERLAY{0, 0, 0, 0.5f};
// The outline of white popup texts, and of the red digit counters.
inline constexpr engine::Color TEXT_OUTLINE{0, 0, 0, 0.7f};
inline constexpr engine::Color DIGIT_OUTLINE{0.5f, 0, 0, 0.5f};

}  // namespace style
