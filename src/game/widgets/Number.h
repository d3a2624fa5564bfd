#pragma once
#include <cstdint>
#include <functional>

#include "engine/Element.h"

// Turns the label of its element into a counter that rolls up in visible steps.
class Number : public engine::Component {
public:
    void Start() override;
    void SetNumber(int64_t number);
    void SetNumberWithAnimation(int64_t number, std::function<void()> callback = nullptr,
                                std::function<void()> audio = nullptr);
    void Update(float dt) override;
    int64_t Current() const { return _current; }
    int64_t Target() const { return _number; }

    // The step of one roll-up frame for a remaining distance r: never more than r.
    static int64_t StepFor(int64_t remaining);

    int64_t _number = 0;
    int64_t _current = 0;
    int timer = 0;
    std::function<void()> _callback;
    std::function<void()> _audio;

private:
    void Show();
    engine::Label* Text();
};
