#pragma once
#include <bit>
#include <cstdint>

// How often a browser's page steps the game. It runs on animation frames while something on
// the screen moves. Once at most one of half a second's frames drew anything (a screen at
// rest: the machine's lights change twice a second, the glow is the page's own) it runs on a
// timer, ten frames a second, and a tap still answers within a tenth of a second; so it does,
// four frames a second, while the page is hidden, where a browser gives no animation frames
// but the game's timers, services and commits go on. The player's input, or two steps in a
// row that drew (something moves again), bring the animation frames back.
class LoopPace {
public:
    static constexpr int kFramesLookedAt = 30;
    static constexpr int kStillFrameMs = 100;
    static constexpr int kHiddenFrameMs = 250;

    // After each step: whether it drew, whether it had the player's input.
    void Frame(bool drew, bool input) {
        _drawn = (_drawn << 1) | (drew ? 1u : 0u);
        if (input) _drawn = ~0u;
        _onTimer = TimerMs() > 0;
    }
    void SetHidden(bool hidden) {
        _hidden = hidden;
        _drawn = ~0u;
        _onTimer = TimerMs() > 0;
    }
    bool Hidden() const { return _hidden; }
    // The timer's milliseconds between steps wanted now; 0: animation frames.
    int TimerMs() const {
        if (_hidden) return kHiddenFrameMs;
        if (_onTimer) return (_drawn & 3u) == 3u ? 0 : kStillFrameMs;
        return std::popcount(_drawn & ((1u << kFramesLookedAt) - 1)) <= 1 ? kStillFrameMs : 0;
    }

private:
    bool _hidden = false;
    bool _onTimer = false;
    uint32_t _drawn = ~0u;  // the last steps, the newest lowest: whether each drew
};
