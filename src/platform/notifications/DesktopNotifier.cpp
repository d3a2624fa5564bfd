#include "platform/notifications/SystemNotifier.h"

#include <libnotify/notify.h>

#include "engine/RuntimeLibrary.h"
#include "platform/BuildSettings.h"

namespace platform {

namespace {

// libnotify, loaded at the first notification shown: most runs show none. The header gives
// the types; these are the functions the notifier calls (GLib's come with libnotify).
struct Notify {
    decltype(&notify_init) init = nullptr;
    decltype(&notify_uninit) uninit = nullptr;
    decltype(&notify_notification_new) create = nullptr;
    decltype(&notify_notification_show) show = nullptr;
    decltype(&notify_notification_close) close = nullptr;
    decltype(&g_object_unref) unref = nullptr;
    decltype(&g_error_free) freeError = nullptr;
};

const Notify* LoadNotify(std::string& why) {
    static engine::RuntimeLibrary library(build::NOTIFY_SONAME);
    static Notify notify;
    const bool loaded = library.Open(
        [](engine::RuntimeLibrary& l) {
            return l.Find(notify.init, "notify_init") && l.Find(notify.uninit, "notify_uninit") &&
                   l.Find(notify.create, "notify_notification_new") && l.Find(notify.show, "notify_notification_show") &&
                   l.Find(notify.close, "notify_notification_close") && l.Find(notify.unref, "g_object_unref") &&
                   l.Find(notify.freeError, "g_error_free");
        },
        why);
    return loaded ? &notify : nullptr;
}

}  // namespace

SystemNotifier::SystemNotifier() = default;

SystemNotifier::~SystemNotifier() {
    if (!_initialised) return;  // nothing shown: libnotify was never loaded
    std::string why;
    const Notify* api = LoadNotify(why);
    for (auto& [id, n] : _shown) api->unref(n);
    api->uninit();
}

bool SystemNotifier::Show(int id, const std::string& title, const std::string& text, const std::string& icon,
                           std::string& why) {
    const Notify* api = LoadNotify(why);
    if (!api) return false;
    if (!_initialised) {
        if (!api->init("VORTALUX")) {
            why = "libnotify could not start";
            return false;
        }
        _initialised = true;
    }
    Close(id);
    NotifyNotification* n = api->create(title.c_str(), text.c_str(), icon.empty() ? nullptr : icon.c_str());
    GError* error = nullptr;
    if (!api->show(n, &error)) {
        why = error && error->message ? error->message : "no notification daemon";
        if (error) api->freeError(error);
        api->unref(n);
        return false;
    }
    _shown[id] = n;
    return true;
}

void SystemNotifier::Close(int id) {
    auto it = _shown.find(id);
    if (it == _shown.end()) return;
    std::string why;
    const Notify* api = LoadNotify(why);  // loaded: it showed this one
    auto* n = static_cast<NotifyNotification*>(it->second);
    api->close(n, nullptr);
    api->unref(n);
    _shown.erase(it);
}

// The desktop's daemon needs no permission of its own.
void SystemNotifier::AskSystemPermission() {}

// The desktop's notification daemon shows whatever a program sends it.
SystemNotifier::Permission SystemNotifier::SystemPermission() const { return Permission::Granted; }

}  // namespace platform
