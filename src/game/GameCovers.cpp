// What lies over the main screen: the popups, dialogs and service screens that a tap on the
// machine would hit instead. Autoplay, the back key and the spin's own check read it.
#include "engine/Input.h"
#include "game/ElementNames.h"
#include "game/Game.h"

namespace {

bool Showing(const engine::Element& e) { return e.activeSelf() && !e.IsDestroyed(); }

}  // namespace

std::vector<engine::Element*> Game::OpenCovers() const {
    std::vector<engine::Element*> covers;
    engine::Element* view = _views.gameView.Get();
    if (!view) return covers;
    // Where the machine is pressed: a cover is what would take a tap there.
    const auto* spin = _screen.buttons[0].Get();
    const engine::Vec2 place = spin ? spin->WorldPosition() : _metrics.SAFE_POSITION;
    // The free-games popups stand on the game's view, beside the machine, as "AlertBG".
    for (const auto& child : view->children())
        if (Showing(*child) && child->name() == names::POPUP_OVERLAY) covers.push_back(child.get());
    // On the free-credits and cover views, and the services' layer above them, whatever takes
    // taps there: a popup, a dialog, the promotion, a full-screen ad or form — not a banner
    // or falling coins.
    engine::Element* layer = nullptr;
    if (auto* root = view->parent())
        for (const auto& child : root->children())
            if (child->name() == names::SERVICE_VIEW) layer = child.get();
    for (engine::Element* above : {_views.freeView.Get(), _views.coverView.Get(), layer}) {
        if (!above || !Showing(*above)) continue;
        for (const auto& child : above->children())
            if (Showing(*child) && engine::Input::HitTest(*child, place)) covers.push_back(child.get());
    }
    return covers;
}
