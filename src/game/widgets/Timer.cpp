#include "game/widgets/Timer.h"

#include <cstdio>

int64_t Timer::Ticks(platform::TimePoint t) {
    return std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, TICKS_PER_SECOND>>>(
               t.time_since_epoch())
        .count();
}

std::string Timer::Format(int64_t ticks, const std::string& format) {
    // Only the game's one format is known; anything else still shows the same form.
    (void)format;
    const int64_t seconds = ticks / TICKS_PER_SECOND;
    // For example, 900,610,000,000 ticks are 90,061 seconds, or 25 h 1 min 1 s; the hour wraps to
    // 1 and the text is "01:01:01".
    const int64_t h = (seconds / 3600) % 24, m = (seconds / 60) % 60, s = seconds % 60;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(h), int(m), int(s));
    return text;
}

void Timer::SetTimer(platform::TimePoint target, engine::ElementRef text, std::function<void()> callback,
                     const std::string& prefix, const std::string& format) {
    _target = Ticks(target);
    _text = std::move(text);
    _callback = std::move(callback);
    _prefix = prefix;
    _format = format;
    const int64_t now = Ticks(_clock.UtcNow());
    if (_target - now <= 0) {
        _status = -1;
        if (_callback) {
            const auto callbackCopy = _callback;  // the callback may reset this timer
            callbackCopy();
        }
        return;
    }
    _ticks = now;
    _status = 1;
    Show(_target - _ticks);
}

void Timer::Reset(platform::TimePoint target) {
    if (_status == 0) return;
    // The element and callback are passed by value, so SetTimer moves copies back into the fields;
    // the strings are assigned to themselves, which std::string allows.
    SetTimer(target, _text, _callback, _prefix, _format);
}

void Timer::Update(float) {
    if (_status <= 0) return;
    const int64_t now = Ticks(_clock.UtcNow());
    // At most one refresh per clock second: the first frame of a new second, also when the
    // clock has gone back (waiting for the old second to come again would freeze the text).
    if (_ticks / TICKS_PER_SECOND == now / TICKS_PER_SECOND) return;
    _ticks = now;
    const int64_t remaining = _target - _ticks;
    if (remaining <= 0) {
        if (auto* e = _text.Get(); e && e->label) e->label->text = "";
        _status = -1;
        if (_callback) {
            const auto callbackCopy = _callback;
            callbackCopy();
        }
        return;
    }
    Show(remaining);
}

void Timer::Show(int64_t remaining) {
    if (auto* e = _text.Get(); e && e->label) e->label->text = _prefix + Format(remaining, _format);
}
