#pragma once
#include "engine/Element.h"
#include "platform/clock/Clock.h"

// The hourly and daily gifts of the free-credits popup: when each is due next (read from the
// store at the start), whether it can be collected now, and while the popup is open its
// button and the countdown on it.
struct FreeCreditGifts {
    platform::TimePoint hourly{};
    platform::TimePoint daily{};
    bool isHourly = false;
    bool isDaily = false;
    engine::ElementRef hourlyButton, dailyButton;
    engine::ElementRef hourlyTimer, dailyTimer;
};
