// The system's notifier in the browser: the Notification API, while the page is open (a
// closed page shows nothing). Notifications are shown only once the browser's own permission
// is given; that prompt is asked for right after the player allows notifications in the
// game's dialog. Where the page can't make a notification itself (Chrome on Android), the
// service worker shows it.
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

EM_JS(void, vortalux_notify_ask, (), {
    if (typeof Notification === "function" && Notification.permission === "default")
        Notification.requestPermission().catch(function() {});
});

namespace platform {

SystemNotifier::SystemNotifier() = default;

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

}  // namespace platform
