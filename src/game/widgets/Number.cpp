#include "game/widgets/Number.h"

#include "game/Utilities.h"

void Number::Start() {}

engine::Label* Number::Text() {
    auto* e = element();
    return e && e->label ? &*e->label : nullptr;
}

void Number::Show() {
    if (auto* t = Text()) t->text = Utilities::GroupDigits(_current);
}

void Number::SetNumber(int64_t number) {
    // A roll-up cut short still arrives: whoever waits for it (the spin cycle waits for the
    // credits to count up before the next spin) is told, or it would wait forever.
    const bool rolling = _current < _number;
    _current = number;
    _number = number;
    Show();
    if (rolling && _callback) {
        auto arrived = _callback;
        arrived();
    }
}

void Number::SetNumberWithAnimation(int64_t number, std::function<void()> callback, std::function<void()> audio) {
    _number = number;
    if (_current < number) {
        _callback = std::move(callback);
        _audio = std::move(audio);
        return;
    }
    _current = number;
    Show();
    if (callback) callback();
}

int64_t Number::StepFor(int64_t r) {
    int64_t step = r > 10000 ? 4321 : r > 1000 ? 321 : r > 100 ? 31 : r > 10 ? 7 : 1;
    return step < r ? step : r;
}

void Number::Update(float dt) {
    _untickedTime += double(dt) * TICKS_PER_SECOND;
    // A frame of 1/60 s arrives as a float a hair off one tick: the error is absorbed, not
    // carried, so that 60 frames a second tick exactly once a frame however long the game runs.
    constexpr double kRoundingSlack = 1e-3;
    while (_untickedTime + kRoundingSlack >= 1.0) {
        _untickedTime -= 1.0;
        Tick();
    }
    if (_untickedTime < kRoundingSlack) _untickedTime = 0;
}

void Number::Tick() {
    timer = (timer + 1) % TICKS_PER_STEP;
    if (timer != 0) return;
    if (_current >= _number) return;
    _current += StepFor(_number - _current);
    Show();
    if (_audio) _audio();
    if (_number == _current && _callback) _callback();
}
