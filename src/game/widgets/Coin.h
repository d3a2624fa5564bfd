#pragma once
#include "engine/Element.h"
#include "game/machine/Random.h"

// One falling, turning coin of a win's coin shower.
class Coin : public engine::Component {
public:
    explicit Coin(machine::Random& random) : _random(random) {}
    // Places the coin above the top of view and gives it its random motion.
    void Drop(engine::Element* view, float height, float width);
    // The draws a coin's drop and start make, in their order, for a coin that is not shown
    // (reduced motion): the game's one generator goes on as if it had fallen.
    static void DrawUnseen(machine::Random& random, float width);
    void Start() override;
    void Update(float dt) override;

    float _height = 0;
    float _speed = 0;
    float _rotation = 0;

private:
    machine::Random& _random;
};
