#pragma once
// The page's life as the app's (browser build only): the page hidden or shown is the app
// going to the background or coming back; the page being left (pagehide: a closed tab, a
// navigation away, a phone freezing it) is a background too, handled at once inside the
// browser's event so that everything pending is stored before the page goes.
#include <functional>

namespace platform {

class WebPageLife {
public:
    // hidden: true for hidden or left, false for shown again. Replaces an earlier handler.
    static void Watch(std::function<void(bool hidden)> onChange);
};

}  // namespace platform
