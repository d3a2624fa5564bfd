/*
 * Plays a timed glow on a cell by laying a second picture over it and swelling the cell with the
 * same pulse. RunEffect sets it up, and Update drives it until the time is over.
 */
#include "game/widgets/Item.h"

#include <string>

#include "engine/Math.h"
#include "game/widgets/UI.h"

void Item::RunEffect(int times) {
    // Stopping first removes the old cover and returns the scale to 1; otherwise a restart in
    // mid-pulse would take the enlarged scale as its base.
    if (isRunningEffect) StopEffect();
    _times = times;
    auto effect = UI::CreateImage("effect", "Images/item_" + std::to_string(_type) + "_on", {0, 0});
    UI::Attach(effect, element(), {0, 0});
    cover = effect;
    if (steady && effect->image) effect->image->color = {1, 1, 1, 0.7f};
    scale_base = element()->scale.x;
    timerEffect = 0.0f;
    isRunningEffect = true;
}

void Item::StopEffect() {
    if (!isRunningEffect) return;
    if (auto* c = cover.Get()) c->Destroy();
    cover.Reset();
    element()->scale = {1, 1};
    timerEffect = 0.0f;
    isRunningEffect = false;
}

void Item::Update(float dt) {
    if (!isRunningEffect) return;
    // Three times at a _period of 0.5 s glow for 1.5 s; the first frame past that ends it.
    if (timerEffect > _period * float(_times)) {
        StopEffect();
        return;
    }
    timerEffect += dt;
    if (steady) {
        if (auto* c = cover.Get(); c && c->image) c->image->color = {1, 1, 1, 0.7f};
        return;
    }
    const float x = timerEffect / (_period * 0.5f);
    const float tri = engine::Tri(x);
    element()->scale = {scale_base + 0.05f * tri, scale_base + 0.05f * tri};
    if (auto* c = cover.Get(); c && c->image) c->image->color = {1, 1, 1, 0.7f * tri};
}
