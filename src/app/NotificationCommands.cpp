#include "app/NotificationCommands.h"

#include <cstdio>

#include "app/PlatformServices.h"
#include "engine/Log.h"
#include "engine/Log.h"

namespace notificationcommands {

std::unique_ptr<platform::LocalNotificationService> OpenService(const Options& options, const platform::Clock& clock) {
    if (options.notifications == NotificationChoice::Off) return nullptr;
    auto schedule = platform::NotificationSchedule::Open(options.dataDir);
    if (!schedule) {
        engine::Log(engine::LogLevel::Info, "notifications: no schedule in " + options.dataDir.string() + "; playing without reminders");
        return nullptr;
    }
    return std::make_unique<platform::LocalNotificationService>(std::move(schedule), clock,
                                                                  NotificationPermissionMode(options));
}

namespace {

// The schedule of the data folder for a command that reads it; false (with one line on
// standard error) when there is a file that can't be read as one.
bool OpenForCommand(const Options& options, std::unique_ptr<platform::NotificationSchedule>& schedule) {
    std::string why;
    schedule = platform::NotificationSchedule::OpenExisting(options.dataDir, &why);
    if (schedule || why.empty()) return true;
    std::fprintf(stderr, "vortalux: cannot read the reminders' schedule: %s\n", engine::OneLine(why).c_str());
    return false;
}

}  // namespace

int List(const Options& options) {
    std::unique_ptr<platform::NotificationSchedule> schedule;
    if (!OpenForCommand(options, schedule)) return 1;
    const std::string json =
        schedule ? platform::LocalNotificationService::ListJson(schedule->All()) : std::string("[]\n");
    std::fputs(json.c_str(), stdout);
    return 0;
}

int Deliver(const Options& options) {
    std::unique_ptr<platform::NotificationSchedule> schedule;
    if (!OpenForCommand(options, schedule)) return 1;
    if (!schedule) return 0;  // nothing was ever scheduled here
    platform::SystemClock system;
    std::unique_ptr<platform::FakeClock> fixed;
    if (options.now) fixed = std::make_unique<platform::FakeClock>(*options.now, platform::LocalOffsetAt(*options.now));
    const platform::Clock& clock = fixed ? static_cast<const platform::Clock&>(*fixed) : system;
    platform::LocalNotificationService service(std::move(schedule), clock, NotificationPermissionMode(options));
    // With --notifications off the due ones are dropped unshown, the others shown.
    const char* done = options.notifications == NotificationChoice::Off ? "dropped" : "delivered";
    for (const auto& entry : service.DeliverDue())
        std::printf("%s %d %s %s\n", done, entry.id, platform::FormatLocalIso(entry.notification.fireTime).c_str(),
                    entry.notification.title.c_str());
    return 0;
}

}  // namespace notificationcommands
