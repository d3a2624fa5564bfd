/*
 * Builds a popup as two nested images, the full-window overlay and the panel on it, and returns a
 * small handle that holds references to both. Open creates them and, when the frame carries a
 * layout and metrics, hands the layout callbacks that resize the overlay and move the panel for
 * another screen. The other methods look their element up through its reference first, and do
 * nothing or return null once it is gone.
 */
#include "game/popups/Popup.h"

#include "game/ElementNames.h"
#include "game/Style.h"
#include "game/widgets/UI.h"

namespace popups {

Popup Popup::Open(engine::Element* view, const Frame& frame, engine::Vec2 panelSize, const char* overlayName,
                  const char* panelName) {
    Popup p;
    // Without a view the handle stays empty, so IsOpen is false and its other methods do nothing.
    if (!view) return p;
    auto* overlay = UI::Attach(UI::CreateImage(overlayName, "", frame.winSize, style::OVERLAY), view, {0, 0});
    auto* panel = UI::Attach(UI::CreateImage(panelName, "Images/popup", panelSize, true), overlay,
                             {frame.safePosition.x, frame.safePosition.y + frame.bannerHeight * 0.5f});
    if (frame.layout && frame.metrics) {
        frame.layout->Place(overlay, *frame.metrics,
                            [](engine::Element& e, const ScreenMetrics& m) { e.image->size = m.WIN_SIZE; });
        frame.layout->Place(panel, *frame.metrics, [](engine::Element& e, const ScreenMetrics& m) {
            e.position = {m.SAFE_POSITION.x, m.SAFE_POSITION.y + m.BANNER_HEIGHT * 0.5f};
        });
    }
    p._overlay = overlay->Self();
    p._panel = panel->Self();
    p._panelSize = panelSize;
    return p;
}

engine::Element* Popup::AddCloseButton(std::function<void()> onClose) {
    // A 540 by 800 panel gives {290, 450}.
    return AddCloseButton(std::move(onClose), {_panelSize.x * 0.5f + 20, _panelSize.y * 0.5f + 50});
}

engine::Element* Popup::AddCloseButton(std::function<void()> onClose, engine::Vec2 position) {
    auto* p = panel();
    if (!p) return nullptr;
    auto* close = UI::Attach(UI::CreateButton(names::CLOSE_BUTTON, "Images/bt_close", {0, 0}, std::move(onClose)), p, position);
    close->button->isBack = true;  // the back key closes the popup as this button does
    close->button->caption = "CLOSE";
    return close;
}

engine::Element* Popup::AddLoadingLabel(engine::Vec2 position) const {
    auto* o = overlay();
    if (!o) return nullptr;
    constexpr engine::Color LOADING_YELLOW{1, 1, 0.5f, 1};
    auto* label =
        UI::Attach(UI::CreateLabel("Loading", style::COMMON_FONT, "LOADING...", 50, LOADING_YELLOW, {640, 100}), o, position);
    // First among the overlay's children, so the panel covers it.
    label->SetSiblingIndex(0);
    return label;
}

void Popup::Close() const {
    if (auto* o = overlay()) o->Destroy();
}

}  // namespace popups
