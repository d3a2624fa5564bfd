/*
 * Lets a coin fall and turn from just above the view to below it, then removes it. Drop sets its
 * motion and Start its picture, both from one shared random generator.
 */
#include "game/widgets/Coin.h"

#include <string>

#include "game/widgets/UI.h"

void Coin::Drop(engine::Element* view, float height, float width) {
    _height = height;
    _speed = _random.Range(700, 1400);
    _rotation = _random.Range(360, 1080);
    view->AddChild(element()->Self());
    element()->position = {_random.Range(-width / 2, width / 2), height + 50};
    const float f = _random.Range(1, 1.5f);
    element()->scale = {f, f};
}

// Keep these calls in step with Drop and Start: a missing or reordered draw would shift the
// generator's later results.
void Coin::DrawUnseen(machine::Random& random, float width) {
    random.Range(700, 1400);
    random.Range(360, 1080);
    random.Range(-width / 2, width / 2);
    random.Range(1, 1.5f);
    random.R(1, 4);
}

void Coin::Start() {
    auto* e = element();
    const std::string picture = "Images/coin_" + std::to_string(_random.R(1, 4));
    e->image.emplace();
    e->image->picture = picture;
    e->image->size = UI::NaturalSize(picture);
    e->image->naturalSize = e->image->size;
    e->image->raycastTarget = false;
}

void Coin::Update(float dt) {
    auto* e = element();
    e->position.y -= _speed * dt;
    e->rotation += _rotation * dt;
    // With height 600 the fall runs from 650 to -600, about 0.9 to 1.8 seconds.
    if (e->position.y < -_height) e->Destroy();
}
