/*
 * Builds images, buttons and labels as loose elements that a caller places with Attach. Each
 * factory fills in the element's components and returns it. Pictures go through SetPicture, so
 * that a zero size can fall back to the picture's natural size. RemoveAfter is a coroutine that
 * ends an element later.
 */
#include "game/widgets/UI.h"

#include "engine/Resources.h"

namespace UI {

namespace {
// Compares the squared length, so anything shorter than 1e-5 units counts as "no size given".
bool IsZero(Vec2 v) { return v.SqrMagnitude() < 1e-10f; }

// Keeps the picture and its natural size in step; an empty file gives (0, 0) without asking
// Resources.
void SetPicture(engine::Image& image, const std::string& file) {
    image.picture = file;
    image.naturalSize = file.empty() ? Vec2{} : NaturalSize(file);
}
}  // namespace

Vec2 NaturalSize(const std::string& file) { return engine::Resources::NaturalSize(file); }

engine::Element* Attach(const ElementPtr& child, engine::Element* parent, Vec2 position) {
    // Without a parent the child is only positioned. The returned pointer owns nothing.
    if (parent) parent->AddChild(child);
    child->position = position;
    return child.get();
}

ElementPtr CreateImage(const std::string& name, const std::string& file, Vec2 image_size, bool sliced) {
    auto e = engine::Element::Create(name);
    auto& image = e->image.emplace();
    SetPicture(image, file);
    // A zero size ignores sliced: at its natural size the picture needs no stretching.
    if (IsZero(image_size)) {
        image.size = image.naturalSize;
        image.mode = engine::ImageMode::Simple;
    } else {
        image.mode = sliced ? engine::ImageMode::Sliced : engine::ImageMode::Simple;
        image.size = image_size;
    }
    return e;
}

ElementPtr CreateImage(const std::string& name, const std::string& file, Vec2 image_size, Color color, bool sliced) {
    auto e = CreateImage(name, file, image_size, sliced);
    e->image->color = color;
    return e;
}

ElementPtr CreateButton(const std::string& name, const std::string& file, Vec2 size, Color color,
                        std::function<void()> callback, const std::string& pressed, const std::string& disabled) {
    auto e = engine::Element::Create();
    if (!name.empty()) e->SetName(name);
    auto& image = e->image.emplace();
    if (!file.empty()) SetPicture(image, file);
    image.color = color;
    if (IsZero(size)) {
        image.size = image.naturalSize;
    } else {
        image.size = size;
        image.mode = engine::ImageMode::Sliced;
    }
    auto& button = e->button.emplace();
    if (callback) button.onClick = std::move(callback);
    button.pressedPicture = pressed;
    button.disabledPicture = disabled;
    return e;
}

ElementPtr CreateButton(const std::string& name, const std::string& file, Vec2 size, std::function<void()> callback,
                        const std::string& pressed, const std::string& disabled) {
    return CreateButton(name, file, size, Color::White(), std::move(callback), pressed, disabled);
}

ElementPtr CreateLabel(const std::string& name, const std::string& font, const std::string& label, int font_size,
                       Color color, Vec2 label_size, engine::Anchor anchor, float line_space) {
    auto e = engine::Element::Create(name);
    auto& l = e->label.emplace();
    l.font = font;
    l.text = label;
    // A font size of 0 or less keeps the label's own defaults; 30 sets both the size and the
    // ceiling for best fit.
    if (font_size > 0) {
        l.fontSize = font_size;
        l.bestFitMax = font_size;
    }
    l.bestFit = true;
    l.color = color;
    l.anchor = anchor;
    l.size = label_size;
    l.lineSpacing = line_space;
    // Lets a tap pass through the text to what lies under it.
    l.raycastTarget = false;
    return e;
}

engine::Sequence RemoveAfter(engine::ElementRef element, double seconds) {
    co_await engine::Wait(seconds);
    // The element may have gone during the wait, so the reference is looked up only now.
    if (auto* e = element.Get()) e->Destroy();
}

}  // namespace UI
