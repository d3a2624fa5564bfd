#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/Element.h"
#include "platform/clock/Clock.h"

// Counts down to a moment and shows the time left in a label, refreshed at most once per
// clock second; when the moment arrives it blanks the label and calls back once.
class Timer : public engine::Component {
public:
    explicit Timer(const platform::Clock& clock) : _clock(clock) {}

    // Starts (or restarts) the countdown. A moment already passed calls back at once,
    // before this returns, and leaves the label as it is. text may be null.
    void SetTimer(platform::TimePoint target, engine::ElementRef text, std::function<void()> callback,
                  const std::string& prefix, const std::string& format);
    // A new countdown with the stored label, callback, prefix and format; ignored on a timer
    // that was never set.
    void Reset(platform::TimePoint target);
    void Update(float dt) override;

    int status() const { return _status; }

    // Clock readings in 100-nanosecond ticks since the epoch.
    static int64_t Ticks(platform::TimePoint t);
    // A remaining time of ticks written in the one format the game uses, "hh\:mm\:ss": hours
    // of the day 0…23 (whole days dropped), minutes and seconds, fractions dropped.
    static std::string Format(int64_t ticks, const std::string& format);

    static constexpr const char* HMS = "hh\\:mm\\:ss";
    static constexpr int64_t TICKS_PER_SECOND = 10'000'000;

private:
    void Show(int64_t remaining);

    const platform::Clock& _clock;
    int64_t _target = 0;        // ticks
    engine::ElementRef _text;   // the label's element, or none
    int _status = 0;            // 0 never set, 1 counting, -1 finished
    int64_t _ticks = 0;         // the last refresh
    std::string _prefix;
    std::string _format;
    std::function<void()> _callback;
};
