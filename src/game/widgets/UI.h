#pragma once
#include <functional>
#include <string>

#include "engine/Element.h"
#include "engine/Sequence.h"

// The factory of screen elements: one unattached element each, standing at the origin.
namespace UI {

using engine::Color;
using engine::ElementPtr;
using engine::Vec2;

ElementPtr CreateImage(const std::string& name, const std::string& file, Vec2 image_size, bool sliced = true);
ElementPtr CreateImage(const std::string& name, const std::string& file, Vec2 image_size, Color color,
                       bool sliced = true);
ElementPtr CreateButton(const std::string& name, const std::string& file, Vec2 size, Color color,
                        std::function<void()> callback = nullptr, const std::string& pressed = "",
                        const std::string& disabled = "");
ElementPtr CreateButton(const std::string& name, const std::string& file, Vec2 size,
                        std::function<void()> callback = nullptr, const std::string& pressed = "",
                        const std::string& disabled = "");
ElementPtr CreateLabel(const std::string& name, const std::string& font, const std::string& label, int font_size,
                       Color color, Vec2 label_size, engine::Anchor anchor = engine::Anchor::MiddleCenter,
                       float line_space = 1.0f);

// Attaches child to parent at a local position (the callers' two usual steps).
engine::Element* Attach(const ElementPtr& child, engine::Element* parent, Vec2 position);

// Destroys element after seconds, unless it has gone by then: a notice's own end, run as a
// sequence owned by the element.
engine::Sequence RemoveAfter(engine::ElementRef element, double seconds);

// Natural size of a picture in design units; (0, 0) when it cannot be loaded.
Vec2 NaturalSize(const std::string& file);

}  // namespace UI
