#pragma once
#include <cstdint>
#include <functional>

#include "engine/Element.h"

// Turns the label of its element into a counter that rolls up in visible steps, one step every
// sixth tick of a 60-a-second clock of game time: a slow frame runs every tick it spans (several
// steps at once), so a count takes as long on a device drawing 10 frames a second as at 60.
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
    // Ticks of the counter's clock per second, and the ticks between two steps.
    static constexpr double TICKS_PER_SECOND = 60.0;
    static constexpr int TICKS_PER_STEP = 6;

    int64_t _number = 0;
    int64_t _current = 0;
    int timer = 0;
    std::function<void()> _callback;
    std::function<void()> _audio;
    double _untickedTime = 0;  // in ticks: game time not yet run as ticks

private:
    void Tick();
    void Show();
    engine::Label* Text();
};
