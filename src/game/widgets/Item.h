#pragma once
#include "engine/Element.h"

// One cell of a reel: remembers its strip entry and plays the win glow.
class Item : public engine::Component {
public:
    void SetItem(int index, int type) { _index = index; _type = type; }
    int GetIndex() const { return _index; }
    void RunEffect(int times);
    void StopEffect();
    void Update(float dt) override;

    int _index = 0;
    int _type = 0;
    int _times = 1;
    float _period = 0.5f;
    float scale_base = 1.0f;
    float timerEffect = 0.0f;
    bool isRunningEffect = false;
    bool steady = false;  // the glow shows for as long, without pulsing (reduced motion)
    engine::ElementRef cover;
};
