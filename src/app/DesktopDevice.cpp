#include "app/DesktopDevice.h"

#include <SDL.h>

#include "platform/log/Log.h"

bool DesktopDevice::OpenURL(const std::string& url) {
    // Only web addresses go to the desktop's handler; anything else is not ours to run.
    const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    if (url.rfind("market:", 0) == 0) {
        // A store address: the phone's store app opens it; the desktop has none.
        platform::Log("device: store address " + url + " has no store to open it on the desktop");
        return false;
    }
    if (!web) {
        platform::Log("device: not opening " + url + " (only http and https addresses open on the desktop)");
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        platform::Log("device: could not open " + url + ": " + SDL_GetError());
        return false;
    }
    return true;
}

void DesktopDevice::KeepScreenAwake(bool awake) {
    if (awake) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}

void DesktopDevice::OpenNotificationSettings() {
    platform::LogOnce("device: this desktop has no notification settings for the game");
}
