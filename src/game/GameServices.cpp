// The controller's side of the outside services: ads, games service, reminders, the
// cross-promotion banner and the device. Game decides when to report, award or schedule;
// the services it was handed carry it out.
#include "game/Game.h"
#include "game/Logger.h"
#include "game/services/GPGSIds.h"
#include "game/save/SecurityPlayerPrefs.h"

// ---- at creation ---------------------------------------------------------------------

void Game::StartAdService() {
    _services.ads->RequestConsentInfoUpdate([](const std::string& error) {
        if (!error.empty()) Logger::Log("ad consent: " + error, "start-up");
    });
}

void Game::RegisterNotificationChannel() {
    _services.notifications->RegisterChannel("default_channel", "Default Channel", "Generic notifications");
}

// ---- start-up steps --------------------------------------------------------------------

void Game::FetchCrossPromotion() {
    // The web service's address is a build setting that this build does not have yet.
    _services.http->Get("", 0, [](const platform::HttpClient::Response& r) {
        if (!r.ok) Logger::Log("cross-promotion banner: " + r.error, "start-up");
    });
}

void Game::SignInGamesService() {
    _services.games->Authenticate([](platform::GamesService::SignInStatus) {});
}

void Game::ScheduleReminders() {
    _services.notifications->RequestPermission();
    SendNotifications();
}

void Game::InitVideoAds() {
    _services.videoAds->Initialize("", true, {});
}

// ---- reminders -------------------------------------------------------------------------

void Game::SendNotifications() {
    Logger::Log("reminder notifications: not built yet", "SendNotifications");
}

// ---- games service ----------------------------------------------------------------------

bool Game::IsSignedIn() const { return _services.games->IsAuthenticated(); }

void Game::ReportSpin() {
    if (!IsSignedIn()) return;
    Logger::Log("games-service reports: not built yet", "ReportSpin");
}

void Game::OnLeaderBoard() {
    PlaySound(buttonSound, 0);
    _services.games->ShowLeaderboardUI(GPGSIds::leaderboard_total_winnings);
}

void Game::OnAchievement() {
    PlaySound(buttonSound, 0);
    _services.games->ShowAchievementsUI();
}

// ---- device ----------------------------------------------------------------------------

void Game::KeepScreenAwake(bool awake) { _services.device->KeepScreenAwake(awake); }
