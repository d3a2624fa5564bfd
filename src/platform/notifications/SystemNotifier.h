#pragma once
#include <map>
#include <string>

namespace platform {

// Shows notifications through the system the game runs on: on the desktop through libnotify
// (the desktop's notification daemon, DesktopNotifier.cpp), in the browser through the
// Notification API (WebNotifier.cpp, only while the page is open). Without a daemon, or
// without the browser's permission, Show fails with the reason; nothing else goes wrong.
class SystemNotifier {
public:
    // The system's own answer about notifications, beside the player's in the game's dialog:
    // the desktop asks nothing (Granted); a browser answers its own prompt, which the player
    // may refuse, dismiss or change later in the site's settings.
    enum class Permission { Granted, Asking, Refused };

    SystemNotifier();
    ~SystemNotifier();
    SystemNotifier(const SystemNotifier&) = delete;
    SystemNotifier& operator=(const SystemNotifier&) = delete;

    // icon: a file path or an icon name of the desktop's theme; empty for none.
    bool Show(int id, const std::string& title, const std::string& text, const std::string& icon, std::string& why);
    // Takes a notification this program has shown off the desktop.
    void Close(int id);
    // The player allowed notifications in the game's dialog: asks the system for its own
    // permission where it has one (the browser's prompt, right after the player's tap).
    void AskSystemPermission();
    // The system's answer as it stands now (read anew at each call).
    Permission SystemPermission() const;

private:
    bool _initialised = false;
    std::map<int, void*> _shown;  // NotifyNotification* by id
};

}  // namespace platform
