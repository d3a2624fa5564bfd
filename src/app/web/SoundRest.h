#pragma once

// When a browser's page lets its sound output rest. The browser asks the game for sound all
// the time the output runs, silence or not, and a tab at rest spends a few per cent of a core on
// it; so once nothing has sounded for a while the page suspends its sound, and the first sound
// after wakes it again (late by the little the browser takes to resume it).
class SoundRest {
public:
    static constexpr double kQuietSeconds = 3.0;

    // Once a frame: whether anything sounds now, and the page's clock in seconds. Returns
    // whether the sound should rest from now on.
    bool Frame(bool sounding, double nowSeconds) {
        if (sounding || _lastSound < 0) _lastSound = nowSeconds;
        // A clock gone back (a page's clock never does) starts the quiet over.
        if (nowSeconds < _lastSound) _lastSound = nowSeconds;
        _resting = !sounding && nowSeconds - _lastSound >= kQuietSeconds;
        return _resting;
    }
    bool Resting() const { return _resting; }

private:
    double _lastSound = -1;
    bool _resting = false;
};
