#pragma once
#include <map>
#include <string>

namespace platform {

// Shows notifications on the desktop through libnotify (the desktop's notification daemon).
// Without a daemon Show fails with the reason; nothing else goes wrong.
class DesktopNotifier {
public:
    DesktopNotifier();
    ~DesktopNotifier();
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    // icon: a file path or an icon name of the desktop's theme; empty for none.
    bool Show(int id, const std::string& title, const std::string& text, const std::string& icon, std::string& why);
    // Takes a notification this program has shown off the desktop.
    void Close(int id);

private:
    bool _initialised = false;
    std::map<int, void*> _shown;  // NotifyNotification* by id
};

}  // namespace platform
