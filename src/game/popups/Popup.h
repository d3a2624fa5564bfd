#pragma once
#include <functional>

#include "engine/Element.h"
#include "game/ScreenLayout.h"

// The modal popup block every popup and dialog of the game is built from: a half-transparent
// black overlay of the window's size that takes every tap, the panel "Images/popup" on it at
// SAFE_POSITION + (0, BANNER_HEIGHT / 2), and where the popup can be closed the close button
// at the panel's top-right corner. Destroying the overlay closes the popup with all it holds,
// sequences it owns included.
namespace popups {

struct Frame {
    engine::Vec2 safePosition;  // SAFE_POSITION
    engine::Vec2 winSize;       // WIN_SIZE
    float bannerHeight = 0;     // BANNER_HEIGHT
    // The game's layout, which places the overlay and the panel again for a new screen
    // (null: they stay where they were opened).
    ScreenLayout* layout = nullptr;
    const ScreenMetrics* metrics = nullptr;
};

class Popup {
public:
    // Builds the overlay on view and the panel of panelSize on it.
    static Popup Open(engine::Element* view, const Frame& frame, engine::Vec2 panelSize,
                      const char* overlayName = "AlertBG", const char* panelName = "Popup");

    engine::Element* overlay() const { return _overlay.Get(); }
    engine::Element* panel() const { return _panel.Get(); }
    bool IsOpen() const { return bool(_overlay); }
    // Adds the close button at the panel's top-right corner (by default 20 units right of its
    // edge and 50 above it); onClose runs when it is pressed.
    engine::Element* AddCloseButton(std::function<void()> onClose);
    engine::Element* AddCloseButton(std::function<void()> onClose, engine::Vec2 position);
    // "LOADING..." on the overlay at position, under the panel: seen once the panel has gone
    // and the full-screen ad that follows it is on its way.
    engine::Element* AddLoadingLabel(engine::Vec2 position) const;
    // Closes the popup: the overlay and everything on it go at the end of the frame.
    void Close() const;

private:
    engine::ElementRef _overlay, _panel;
    engine::Vec2 _panelSize;
};

}  // namespace popups
