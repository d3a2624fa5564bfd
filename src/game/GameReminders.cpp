// The controller's side of the local notifications: the channel, the permission and the
// reminders it schedules.
#include "game/Game.h"
#include "game/Logger.h"

void Game::RegisterNotificationChannel() {
    _services.notifications->RegisterChannel("default_channel", "Default Channel", "Generic notifications");
}

void Game::ScheduleReminders() {
    RequestNotificationPermission();
    SendNotifications();
}

void Game::RequestNotificationPermission() { _services.notifications->RequestPermission(); }

void Game::SendNotifications() { Logger::Log("reminder notifications: not built yet", "SendNotifications"); }

void Game::SendNotification(int id, int64_t, const std::string&, const std::string&) {
    Logger::Log("reminder " + std::to_string(id) + ": not built yet", "SendNotification");
}

void Game::SendNotification(int id, const std::string&, const std::string&, const std::string&) {
    Logger::Log("reminder " + std::to_string(id) + ": not built yet", "SendNotification");
}

void Game::OnApplicationPause(bool paused) {
    if (paused) SendNotifications();
    else OnForeground();
}
