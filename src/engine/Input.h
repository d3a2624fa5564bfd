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

    // What a finger's tap at the centre of a named button came to.
    struct TapResult {
        enum class Kind {
            Reached,   // the tap reached the button (a button that is not interactable does nothing)
            NoButton,  // no active button of that name
            Covered,   // something drawn over the button's centre took the tap instead
        };
        Kind kind = Kind::NoButton;
        std::string coveredBy;  // Covered: the name of what took the tap ("" when nothing did)
        bool Reached() const { return kind == Kind::Reached; }
    };
    // A tap as a finger makes it, for scripts, keys and tests: at the centre of the top-most
    // active button of that name, through the hit test. A hidden button is not found; a
    // covered one is not pressed. A button that gets the tap sees onPressed, onReleased and,
    // when it is interactable, onClick.
    static TapResult TapButton(Element& root, const std::string& name);
    // Whether TapButton reached the button.
    static bool Tap(Element& root, const std::string& name) { return TapButton(root, name).Reached(); }
    // The same tap, under the name it had when Tap went by name alone.
    static bool TapAtPlace(Element& root, const std::string& name) { return Tap(root, name); }

    // The back key, like a phone's back button: a tap on the top-most active button marked
    // isBack (a dialog's close or cancel). NoButton when no such button is open; Covered when
    // something without a back button lies over it (that one stays, and so does what is under it).
    static TapResult TapBack(Element& root);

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
