/*
 * Passes the page's visibility events to one C++ handler. Watch stores the handler first and then
 * attaches the listeners, which report 1 for hidden and 0 for shown. They are attached once, so a
 * later Watch only swaps the handler. Leaving a page can raise several of these events, so the
 * handler must bear hearing hidden twice running.
 */
#include "platform/device/WebPageLife.h"

#include <emscripten.h>

#include <utility>

#include "engine/Log.h"

namespace {

std::function<void(bool)>& Handler() {
    static std::function<void(bool)> handler;
    return handler;
}

}  // namespace

// Called by the page's listeners below, inside the browser's event.
extern "C" EMSCRIPTEN_KEEPALIVE void vortalux_page_life(int hidden) {
    // A handler's C++ exception must not escape into the browser's listener, so it ends here as a
    // log line.
    try {
        if (Handler()) Handler()(hidden != 0);
    } catch (...) {
        engine::Log(engine::LogLevel::Warning, "page: the app could not follow the page's visibility");
    }
}

EM_JS(void, vortalux_watch_page, (), {
    if (Module.vortaluxPageWatched) return;
    Module.vortaluxPageWatched = true;
    var tell = function(hidden) { Module["_vortalux_page_life"](hidden ? 1 : 0); };
    document.addEventListener("visibilitychange", function() { tell(document.visibilityState === "hidden"); });
    window.addEventListener("pagehide", function() { tell(true); });
    window.addEventListener("pageshow", function(event) { if (event.persisted) tell(false); });
    window.addEventListener("freeze", function() { tell(true); });
});

namespace platform {

void WebPageLife::Watch(std::function<void(bool hidden)> onChange) {
    Handler() = std::move(onChange);
    vortalux_watch_page();
}

}  // namespace platform
