/*
 * Stands in where there is no desktop: opening an address logs it and returns false, notification
 * settings only log.
 */
#include "platform/device/Device.h"
#include "platform/log/Log.h"

namespace platform {

bool NullDevice::OpenURL(const std::string& url) {
    Log("device: cannot open " + url + " in this run");
    return false;
}

void NullDevice::OpenNotificationSettings() { LogOnce("device: no notification settings in this run"); }

}  // namespace platform
