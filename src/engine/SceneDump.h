#pragma once
#include <string>

#include "engine/Element.h"

namespace engine {

// The element tree as JSON: name, parts, local position, size, colour, active,
// interactable, text, picture, children. What is on screen, for tests and people. Given the
// screen's pixels per design unit, each text also says the size and the width it is drawn at
// there ("drawnSize", "drawnWidth", in its own units: a text shrunk into its box at its
// shrunk size).
std::string DumpTree(const Element& root, float pixelsPerUnit = 0);

}  // namespace engine
