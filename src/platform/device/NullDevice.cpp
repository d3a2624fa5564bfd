/*
 * Sorts addresses by scheme, the check the desktop and browser devices make before opening one,
 * and provides the device that refuses addresses when none stands behind the game.
 */
#include "platform/device/Device.h"
#include "engine/Log.h"

#include <cctype>

namespace platform {

AddressKind KindOfAddress(const std::string& url) {
    const size_t colon = url.find(':');
    std::string scheme;
    for (size_t i = 0; colon != std::string::npos && i < colon; ++i)
        scheme += char(std::tolower(static_cast<unsigned char>(url[i])));
    if (scheme == "market") return AddressKind::Store;
    const bool slashes = colon != std::string::npos && url.compare(colon, 3, "://") == 0 && url.size() > colon + 3;
    return (scheme == "http" || scheme == "https") && slashes ? AddressKind::Web : AddressKind::Other;
}

bool NullDevice::OpenURL(const std::string& url) {
    engine::Log(engine::LogLevel::Warning, "device: cannot open " + url + " in this run");
    return false;
}

void NullDevice::OpenNotificationSettings() { engine::LogOnce(engine::LogLevel::Info, "device: no notification settings in this run"); }

}  // namespace platform
