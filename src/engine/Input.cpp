/*
 * Turns points on the screen into presses, releases and clicks of buttons in the element tree.
 * Pointers and scripted taps share one hit test, which finds the front element taking the point
 * and then climbs to the nearest button. Handle feeds PointerDown and PointerUp, which pass the
 * pressed button between them in _pressed; a scripted tap finds its button first, checks that the
 * centre reaches it, then presses and releases in one go. A handler may change the tree, so a
 * button is held by reference and tested again before use after one has run.
 */
#include "engine/Input.h"

#include <cmath>
#include <exception>
#include <functional>
#include <optional>

#include "engine/Log.h"

namespace engine {

namespace {

struct Rect {
    float x0, y0, x1, y1;
    // Edges count as inside, so a point on the border shared by two rectangles lies in both, and
    // the order of the walk decides.
    bool Contains(Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

// The absolute value keeps a mirrored element (negative scale) tappable; otherwise its left edge
// would lie right of its right edge and hold no point.
Rect RectOf(const Element& e, Vec2 size) {
    const Vec2 c = e.WorldPosition();
    const Vec2 s = e.WorldScale();
    const float hw = std::fabs(size.x * s.x) / 2, hh = std::fabs(size.y * s.y) / 2;
    return {c.x - hw, c.y - hh, c.x + hw, c.y + hh};
}

bool TakesTaps(const Element& e, Vec2 point) {
    if (e.image && e.image->enabled && e.image->raycastTarget && RectOf(e, e.image->size).Contains(point))
        return true;
    if (e.label && e.label->raycastTarget && RectOf(e, e.label->size).Contains(point)) return true;
    return false;
}

// Looks at the element's own flag only: the walks below stop at an unusable element, so nothing
// under an inactive parent is reached.
bool Usable(const Element& e) { return e.activeSelf() && !e.IsDestroyed(); }

// Top-most tap target in e's subtree; a Mask hides its children wherever it does not cover the point.
Element* Hit(Element& e, Vec2 point) {
    if (!Usable(e)) return nullptr;
    bool childrenVisible = true;
    if (e.mask) {
        Vec2 size = e.mask->size;
        // A mask without a size of its own clips to its element's image.
        if (size.SqrMagnitude() <= 0 && e.image) size = e.image->size;
        childrenVisible = RectOf(e, size).Contains(point);
    }
    if (childrenVisible) {
        const auto& kids = e.children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (Element* h = Hit(**it, point)) return h;
    }
    // Reached only when no child took the point. The mask does not clip its own element, which can
    // still take a tap outside it.
    return TakesTaps(e, point) ? &e : nullptr;
}

Element* NearestButton(Element* e) {
    for (; e; e = e->parent())
        if (e->button) return e;
    return nullptr;
}

// The predicate runs only on elements that have a button, so it may read b.button unchecked, as
// TapBack's does.
template <class Wanted>
Element* FindTopButtonWhere(Element& e, const Wanted& wanted) {
    if (!Usable(e)) return nullptr;
    const auto& kids = e.children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (Element* found = FindTopButtonWhere(**it, wanted)) return found;
    return (e.button && wanted(e)) ? &e : nullptr;
}

Element* FindTopButton(Element& e, const std::string& name) {
    return FindTopButtonWhere(e, [&name](const Element& b) { return b.name() == name; });
}

// The name a covering element goes by: its own, else its nearest named ancestor's.
std::string NameOf(const Element* e) {
    for (; e; e = e->parent())
        if (!e->name().empty()) return e->name();
    return "";
}

void Call(const std::function<void()>& handler, const char* what) {
    if (!handler) return;
    const std::function<void()> copy = handler;  // the handler may replace itself
    try {
        copy();
    } catch (const std::exception& ex) {
        engine::Log(engine::LogLevel::Warning, std::string("button ") + what + " failed: " + ex.what());
    } catch (...) {
        engine::Log(engine::LogLevel::Warning, std::string("button ") + what + " failed");
    }
}

bool Interactable(const Element& e) { return e.button && e.button->interactable && e.activeInHierarchy(); }

}  // namespace

Element* Input::HitTest(Element& root, Vec2 point) { return Hit(root, point); }

Element* Input::ButtonAt(Element& root, Vec2 point) { return NearestButton(Hit(root, point)); }

Element* Input::FindButton(Element& root, const std::string& name) { return FindTopButton(root, name); }

namespace {

// Press and release of a button a finger has reached.
void PressAndRelease(Element& e) {
    // The tap still counts as reached for a button that is not interactable; it just calls no
    // handler.
    if (!Interactable(e)) return;
    ElementRef keep(e.Self());
    e.button->isPressed = true;
    Call(e.button->onPressed, "press");
    if (!keep || !keep->button) return;
    keep->button->isPressed = false;
    Call(keep->button->onReleased, "release");
    // Asked again because the press or release handler may have disabled, hidden or removed the
    // button.
    if (keep && Interactable(*keep.Get())) Call(keep->button->onClick, "click");
}

Input::TapResult TapAtCentre(Element& root, Element* button) {
    Input::TapResult result;
    if (!button) return result;
    const Vec2 centre = button->WorldPosition();
    // Compares buttons, not elements: a label inside the button still reaches it, while another
    // button nested over its centre covers it.
    if (Input::ButtonAt(root, centre) != button) {
        result.kind = Input::TapResult::Kind::Covered;
        result.coveredBy = NameOf(Input::HitTest(root, centre));
        return result;
    }
    result.kind = Input::TapResult::Kind::Reached;
    PressAndRelease(*button);
    return result;
}

}  // namespace

Input::TapResult Input::TapButton(Element& root, const std::string& name) {
    return TapAtCentre(root, FindTopButton(root, name));
}

Input::TapResult Input::TapBack(Element& root) {
    return TapAtCentre(root, FindTopButtonWhere(root, [](const Element& b) { return b.button->isBack; }));
}

Vec2 Input::PixelToWorld(Vec2 pixel, Vec2 pixelSize, Vec2 worldSize) {
    // A window without area has no scale, so the point becomes the world's centre instead of a
    // division by zero.
    if (pixelSize.x <= 0 || pixelSize.y <= 0) return {};
    // Pixel y runs down and world y up, hence the swapped subtraction: pixel (200, 100) of 800 ×
    // 600 showing 400 × 300 units gives (-100, 100).
    return {pixel.x / pixelSize.x * worldSize.x - worldSize.x / 2,
            worldSize.y / 2 - pixel.y / pixelSize.y * worldSize.y};
}

void Input::PointerDown(Element& root, Vec2 point) {
    // A press that never got its release is let go first, so at most one button is held.
    Cancel();
    Element* b = ButtonAt(root, point);
    if (!b || !Interactable(*b)) return;
    _pressed = b->Self();
    b->button->isPressed = true;
    Call(b->button->onPressed, "press");
}

void Input::PointerUp(Element& root, Vec2 point) {
    Element* b = _pressed.Get();
    // Cleared before any handler runs, so a handler that calls Cancel or PointerDown does not
    // release this button a second time.
    _pressed.Reset();
    if (!b || !b->button) return;
    ElementRef keep(b->Self());
    b->button->isPressed = false;
    Call(b->button->onReleased, "release");
    if (!keep || !keep->button) return;
    // The hit test runs after onReleased, on the tree as that handler left it.
    if (ButtonAt(root, point) == keep.Get() && Interactable(*keep.Get())) Call(keep->button->onClick, "click");
}

void Input::Cancel() {
    Element* b = _pressed.Get();
    _pressed.Reset();
    if (!b || !b->button) return;
    b->button->isPressed = false;
    Call(b->button->onReleased, "release");
}

void Input::Handle(Element& root, const DisplayEvents& events, Vec2 pixelSize, Vec2 worldSize) {
    for (const auto& ev : events.pointer) {
        const Vec2 p = PixelToWorld({ev.x, ev.y}, pixelSize, worldSize);
        if (ev.kind == PointerEvent::Kind::Down) PointerDown(root, p);
        else if (ev.kind == PointerEvent::Kind::Up) PointerUp(root, p);
    }
}

}  // namespace engine
