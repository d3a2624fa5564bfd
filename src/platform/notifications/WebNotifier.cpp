// The system's notifier in the browser: the Notification API, while the page is open (a
// closed page shows nothing). Notifications are shown only once the browser's own permission
// is given; that prompt is asked for right after the player allows notifications in the
// game's dialog, and the game counts them allowed only while the browser says "granted".
// Where the page can't make a notification itself (Chrome on Android), the service worker
// shows it.
#include "platform/notifications/SystemNotifier.h"

#include <emscripten.h>

// 0 shown, 1 no notifications in this browser, 2 no permission, 3 refused by the browser.
EM_JS(int, vortalux_notify_show, (int id, const char* titleText, const char* bodyText), {
    if (typeof Notification !== "function") return 1;
    if (Notification.permission !== "granted") return 2;
    var title = UTF8ToString(titleText);
    var options = {body: UTF8ToString(bodyText), tag: "vortalux-" + id};
    if (Module.notificationIcon) options.icon = Module.notificationIcon;
    var shown = Module.vortaluxNotifications || (Module.vortaluxNotifications = {});
    try {
        var n = new Notification(title, options);
        n.onclick = function() { window.focus(); n.close(); };
        shown[id] = n;
        return 0;
    } catch (e) {
        if (!(navigator.serviceWorker && navigator.serviceWorker.ready)) return 3;
        navigator.serviceWorker.ready.then(function(registration) {
            return registration.showNotification(title, options);
        }).catch(function() {});
        return 0;
    }
});

EM_JS(void, vortalux_notify_close, (int id), {
    var shown = Module.vortaluxNotifications;
    if (shown && shown[id]) {
        shown[id].close();
        delete shown[id];
    }
    if (navigator.serviceWorker && navigator.serviceWorker.ready)
        navigator.serviceWorker.ready.then(function(registration) {
            return registration.getNotifications({tag: "vortalux-" + id});
        }).then(function(list) { list.forEach(function(n) { n.close(); }); }).catch(function() {});
});

// The browser's prompt, asked right after the player's ALLOW (the tap's activation still holds
// then). A browser that blocks notifications for the site asks nothing: only its site settings
// can allow them, which the log says.
EM_JS(void, vortalux_notify_ask, (), {
    if (typeof Notification !== "function") {
        console.info("[vortalux] notifications: this browser has no notifications");
        return;
    }
    if (Notification.permission === "granted") return;
    if (Notification.permission === "denied") {
        console.info("[vortalux] notifications: the browser blocks notifications for this site; its site settings can allow them");
        return;
    }
    var answered = function(answer) {
        Module.vortaluxNotifyAsking = false;
        console.info("[vortalux] notifications: the browser's answer: " + answer);
    };
    try {
        var asked = Notification.requestPermission();
        if (!asked || typeof asked.then !== "function") return;  // an older browser: its answer is read as it comes
        Module.vortaluxNotifyAsking = true;
        asked.then(answered, function(e) { answered("no answer (" + e + ")"); });
    } catch (e) {
        Module.vortaluxNotifyAsking = false;
        console.warn("[vortalux] warning: notifications: the browser could not ask: " + e);
    }
});

// 0 granted, 1 the browser's prompt is open, 2 refused, dismissed or never asked.
EM_JS(int, vortalux_notify_permission, (), {
    if (typeof Notification !== "function") return 2;
    if (Notification.permission === "granted") return 0;
    return Module.vortaluxNotifyAsking ? 1 : 2;
});

// A change the player makes in the browser's own settings (the Permissions API tells it where
// the browser offers it) is logged; the game reads the answer anew whenever it needs it.
EM_JS(void, vortalux_notify_watch, (), {
    if (!navigator.permissions || typeof navigator.permissions.query !== "function") return;
    navigator.permissions.query({name: "notifications"}).then(function(status) {
        status.onchange = function() {
            console.info("[vortalux] notifications: the browser's permission is now " + status.state);
        };
    }).catch(function() {});
});

namespace platform {

SystemNotifier::SystemNotifier() { vortalux_notify_watch(); }

SystemNotifier::~SystemNotifier() = default;  // shown notifications stay until the player closes them

bool SystemNotifier::Show(int id, const std::string& title, const std::string& text, const std::string&,
                           std::string& why) {
    switch (vortalux_notify_show(id, title.c_str(), text.c_str())) {
        case 0:
            _shown[id] = nullptr;
            _initialised = true;
            return true;
        case 1: why = "this browser has no notifications"; return false;
        case 2: why = "the browser's permission for notifications is not given"; return false;
        default: why = "the browser refused the notification"; return false;
    }
}

void SystemNotifier::Close(int id) {
    if (_shown.erase(id) != 0) vortalux_notify_close(id);
}

void SystemNotifier::AskSystemPermission() { vortalux_notify_ask(); }

SystemNotifier::Permission SystemNotifier::SystemPermission() const {
    switch (vortalux_notify_permission()) {
        case 0: return Permission::Granted;
        case 1: return Permission::Asking;
        default: return Permission::Refused;
    }
}

}  // namespace platform
