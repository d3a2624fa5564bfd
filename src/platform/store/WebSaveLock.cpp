/*
 * The lock's state is one number kept on the page's Module object. The request sets it to 0 and a
 * callback of the browser overwrites it later, while Current translates it into a State each time
 * it is polled. Nothing blocks: before Request, and until the browser answers, the result is
 * Pending.
 */
#include "platform/store/WebSaveLock.h"

#include <emscripten.h>

#include "engine/Log.h"

// 0 pending, 1 held, 2 refused, 3 held without Web Locks to ask. The lock's promise never
// settles while the tab lives: the browser releases it when the tab closes or crashes.
EM_JS(void, vortalux_save_lock_request, (const char* name), {
    if (Module.vortaluxSaveLock !== undefined) return;
    Module.vortaluxSaveLock = 0;
    if (!(typeof navigator === "object" && navigator.locks && navigator.locks.request)) {
        Module.vortaluxSaveLock = 3;
        return;
    }
    navigator.locks.request(UTF8ToString(name), {ifAvailable: true}, function(lock) {
        // With ifAvailable the browser doesn't queue the request: it calls back with null when
        // another tab holds the lock, so this tab learns of the refusal instead of waiting.
        if (!lock) {
            Module.vortaluxSaveLock = 2;
            return undefined;
        }
        Module.vortaluxSaveLock = 1;
        return new Promise(function() {});
    }).catch(function() { Module.vortaluxSaveLock = 3; });
});

// The field doesn't exist before the first request, and that reads as 0, pending.
EM_JS(int, vortalux_save_lock_state, (), { return Module.vortaluxSaveLock === undefined ? 0 : Module.vortaluxSaveLock; });

EM_JS(void, vortalux_show_refused_page, (const char* text), {
    var message = UTF8ToString(text);
    if (typeof Module.showMessage === "function") {
        // A page that brings its own showMessage displays the text itself; otherwise the whole
        // body is replaced.
        Module.showMessage(message);
        return;
    }
    var page = document.createElement("main");
    page.id = "refused";
    page.setAttribute("role", "alert");
    page.textContent = message;
    page.style.cssText = "font: 600 20px system-ui, sans-serif; color: #fff; background: #111; display: flex;" +
                         "align-items: center; justify-content: center; text-align: center; height: 100vh; margin: 0; padding: 24px;";
    document.body.replaceChildren(page);
});

namespace platform {

void WebSaveLock::Request() { vortalux_save_lock_request(LOCK_NAME); }

WebSaveLock::State WebSaveLock::Current() {
    switch (vortalux_save_lock_state()) {
        case 1: return State::Held;
        case 2: return State::Refused;
        case 3:
            // Polling can reach this case again and again, hence LogOnce.
            engine::LogOnce(engine::LogLevel::Warning, "save lock: this browser can't lock the saved game (no Web Locks here); a second tab is not refused");
            return State::Held;
        default: return State::Pending;
    }
}

void WebSaveLock::ShowRefusedPage() { vortalux_show_refused_page(REFUSED_TEXT); }

}  // namespace platform
