/*
 * Opens web addresses in a new tab, holds the browser's screen wake lock and hands the
 * notification settings to the shared routine. The C++ methods check and log, while small
 * JavaScript functions call the browser. The wake lock is kept on Module because it arrives
 * through a promise, after the call that asked for it has returned.
 */
#include "platform/device/WebDevice.h"

#include <emscripten.h>

#include "engine/Log.h"
#include "platform/notifications/NotificationSettings.h"

// A new tab that can't reach back into the game's page; 0 when the browser blocked it.
EM_JS(int, vortalux_open_tab, (const char* url), {
    try {
        var tab = window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
        // With noopener the browser gives null even when the tab opened; only a throw is a refusal.
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(void, vortalux_keep_awake, (int awake), {
    if (!(navigator.wakeLock && navigator.wakeLock.request)) return;
    if (awake) {
        if (Module.vortaluxWakeLock) return;
        // The marker covers the time until the promise settles: a second call asks nothing, and
        // switching off meanwhile clears it, so that the late lock is released instead of kept.
        Module.vortaluxWakeLock = "asking";
        navigator.wakeLock.request("screen").then(function(lock) {
            if (Module.vortaluxWakeLock === "asking") Module.vortaluxWakeLock = lock;
            else lock.release();
        }).catch(function() { Module.vortaluxWakeLock = null; });
    } else {
        var lock = Module.vortaluxWakeLock;
        Module.vortaluxWakeLock = null;
        // The marker is a string without a release member, so only a lock really granted is
        // released here.
        if (lock && lock.release) lock.release().catch(function() {});
    }
});

namespace platform {

bool WebDevice::OpenURL(const std::string& url) {
    switch (KindOfAddress(url)) {
        case AddressKind::Store:
            engine::Log(engine::LogLevel::Info, "device: store address " + url + " has no store to open it in the browser");
            return false;
        case AddressKind::Other:
            engine::Log(engine::LogLevel::Info, "device: not opening " + url + " (only http and https addresses open in the browser)");
            return false;
        case AddressKind::Web: break;
    }
    if (!vortalux_open_tab(url.c_str())) {
        engine::Log(engine::LogLevel::Warning, "device: the browser did not open " + url);
        return false;
    }
    return true;
}

void WebDevice::KeepScreenAwake(bool awake) { vortalux_keep_awake(awake ? 1 : 0); }

void WebDevice::OpenNotificationSettings() { platform::OpenNotificationSettings(_notifications, {}); }

}  // namespace platform
