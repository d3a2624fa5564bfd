#pragma once
#include <memory>

#include "app/Options.h"
#include "platform/clock/Clock.h"
#include "platform/notifications/LocalNotificationService.h"

// The notification side of the command line: the service a run plays with, and the two
// commands that work on the schedule without playing.
namespace notificationcommands {

// The desktop service for this run's --notifications; nullptr for "off" or when the
// schedule cannot be opened (logged): the game then runs without reminders.
std::unique_ptr<platform::LocalNotificationService> OpenService(const Options& options, const platform::Clock& clock);

// --list-notifications: the schedule as JSON on standard output. Returns the exit status.
int List(const Options& options);
// --deliver-notifications: delivers what is due by now (--now moves it) and says what.
int Deliver(const Options& options);

}  // namespace notificationcommands
