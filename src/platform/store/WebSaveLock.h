#pragma once
// One game per saved game in the browser: the first tab of the site takes the Web Lock
// "vortalux.save" and holds it while it lives; any other tab of the same site is refused and
// must neither play nor write (browser build only). The answer comes asynchronously: the
// page's loop polls State() before it starts the game.
//
// Without Web Locks (an old browser, a page not served over HTTPS or from localhost) there is
// no way to ask: the lock counts as held, and that is logged.
#include <string>

namespace platform {

class WebSaveLock {
public:
    enum class State { Pending, Held, Refused };
    static constexpr const char* LOCK_NAME = "vortalux.save";
    // The text the refused tab shows as its page.
    static constexpr const char* REFUSED_TEXT = "VORTALUX is already running in another tab";

    // Asks for the lock (once; later calls change nothing).
    static void Request();
    static State Current();
    // Replaces the page's game with REFUSED_TEXT, as text of the page.
    static void ShowRefusedPage();
};

}  // namespace platform
