#include "platform/device/DesktopDevice.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "platform/notifications/NotificationSettings.h"

extern char** environ;

namespace {

// The desktop's program for its notification settings, by the desktop in use; empty for none.
std::vector<std::string> NotificationSettingsProgram() {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const std::string name = desktop ? desktop : "";
    if (name.find("GNOME") != std::string::npos) return {"gnome-control-center", "notifications"};
    if (name.find("KDE") != std::string::npos) return {"systemsettings", "kcm_notifications"};
    return {};
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t colon = dirs.find(':', start);
        const std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && ::access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return false;
}

// Starts the program without a shell and without waiting for it.
bool Launch(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    try {
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();  // reaps it when it ends
    } catch (const std::system_error&) {
        // Without a thread the finished program stays a zombie until the game ends: harmless.
    }
    return true;
}

}  // namespace

namespace platform {

bool DesktopDevice::OpenURL(const std::string& url) {
    // Only web addresses go to the desktop's handler; anything else is not ours to run.
    const auto kind = platform::KindOfAddress(url);
    if (kind == platform::AddressKind::Store) {
        // A store address: the phone's store app opens it; the desktop has none.
        engine::Log(engine::LogLevel::Info, "device: store address " + url + " has no store to open it on the desktop");
        return false;
    }
    if (kind != platform::AddressKind::Web) {
        engine::Log(engine::LogLevel::Info, "device: not opening " + url + " (only http and https addresses open on the desktop)");
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        engine::Log(engine::LogLevel::Warning, "device: could not open " + url + ": " + SDL_GetError());
        return false;
    }
    return true;
}

void DesktopDevice::KeepScreenAwake(bool awake) {
    if (awake) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}

void DesktopDevice::OpenNotificationSettings() {
    platform::OpenNotificationSettings(_notifications, [] {
        const auto program = NotificationSettingsProgram();
        if (program.empty() || !OnPath(program[0])) return false;
        if (Launch(program)) return true;
        engine::Log(engine::LogLevel::Warning, "device: could not start " + program[0]);
        return false;
    });
}

}  // namespace platform
