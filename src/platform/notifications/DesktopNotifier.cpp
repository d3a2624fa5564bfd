#include "platform/notifications/DesktopNotifier.h"

#include <libnotify/notify.h>

namespace platform {

DesktopNotifier::DesktopNotifier() = default;

DesktopNotifier::~DesktopNotifier() {
    for (auto& [id, n] : _shown) g_object_unref(G_OBJECT(n));
    if (_initialised) notify_uninit();
}

bool DesktopNotifier::Show(int id, const std::string& title, const std::string& text, const std::string& icon,
                           std::string& why) {
    if (!_initialised) {
        if (!notify_init("VORTALUX")) {
            why = "libnotify could not start";
            return false;
        }
        _initialised = true;
    }
    Close(id);
    NotifyNotification* n = notify_notification_new(title.c_str(), text.c_str(), icon.empty() ? nullptr : icon.c_str());
    GError* error = nullptr;
    if (!notify_notification_show(n, &error)) {
        why = error && error->message ? error->message : "no notification daemon";
        if (error) g_error_free(error);
        g_object_unref(G_OBJECT(n));
        return false;
    }
    _shown[id] = n;
    return true;
}

void DesktopNotifier::Close(int id) {
    auto it = _shown.find(id);
    if (it == _shown.end()) return;
    auto* n = static_cast<NotifyNotification*>(it->second);
    notify_notification_close(n, nullptr);
    g_object_unref(G_OBJECT(n));
    _shown.erase(it);
}

// The desktop's daemon needs no permission of its own.
void DesktopNotifier::AskSystemPermission() {}

}  // namespace platform
