#pragma once
#include <string>

#include "engine/Element.h"

namespace engine {

// The element tree as JSON: name, parts, local position, size, colour, active,
// interactable, text, picture, children. What is on screen, for tests and people.
std::string DumpTree(const Element& root);

}  // namespace engine
