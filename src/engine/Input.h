#pragma once
#include <string>

#include "engine/Display.h"
#include "engine/Element.h"
#include "engine/Math.h"

namespace engine {

// Taps on the element tree. Points are world coordinates in design units (origin at
// the screen's centre, y up).
//
// A tap goes to the top-most active element that takes taps — an enabled Image with
// raycastTarget, or a Label with raycastTarget — whose rectangle (size × world scale
// around its world position; rotation ignored) holds the point and which no ancestor's
// Mask clips away there. Later siblings lie over earlier ones, children over their
// parent. The tap then belongs to the nearest Button on that element or its ancestors.
// A button that is not interactable takes nothing but still stops the tap.
class Input {
public:
    static Element* HitTest(Element& root, Vec2 point);
    // The button a tap at point belongs to (interactable or not); nullptr when none.
    static Element* ButtonAt(Element& root, Vec2 point);
    // The top-most active element of that name with a Button (reverse drawing order).
    static Element* FindButton(Element& root, const std::string& name);
    // Press and release of that button, for scripts and tests: onPressed, onReleased and
    // onClick when it is interactable. Returns whether such a button was found.
    static bool Tap(Element& root, const std::string& name);
    // What a tap at the centre of that button would do: nothing when anything drawn over it
    // there (an overlay, a dialog, another button) takes the tap instead. Returns whether the
    // button got the tap.
    static bool TapAtPlace(Element& root, const std::string& name);

    // A pixel of a screen of pixelSize showing worldSize design units → world point.
    static Vec2 PixelToWorld(Vec2 pixel, Vec2 pixelSize, Vec2 worldSize);

    // Press: an interactable button becomes pressed (isPressed, onPressed).
    void PointerDown(Element& root, Vec2 point);
    // Release: the pressed button lets go (onReleased) and is clicked (onClick) when the
    // point is still over it.
    void PointerUp(Element& root, Vec2 point);
    // Lets go of the pressed button without a click (e.g. the window lost focus).
    void Cancel();
    // Feeds a display's pointer events, converted to world points.
    void Handle(Element& root, const DisplayEvents& events, Vec2 pixelSize, Vec2 worldSize);

    Element* pressed() const { return _pressed.Get(); }

private:
    ElementRef _pressed;
};

}  // namespace engine
