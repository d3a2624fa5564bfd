#pragma once
#include <string>

#include "engine/Element.h"

namespace testsupport {

// An element with a plain image of `size` at `pos` under parent: the box taps and buttons are
// tried on.
inline engine::Element* AddBox(engine::Element& parent, const std::string& name, engine::Vec2 pos, engine::Vec2 size) {
    auto e = engine::Element::Create(name);
    e->position = pos;
    e->image.emplace().size = size;
    parent.AddChild(e);
    return e.get();
}

}  // namespace testsupport
