#include "game/services/GameServices.h"

GameServices GameServices::WithDefaults() const {
    // The do-nothing forms hold no state worth keeping per game: one of each serves all.
    static platform::NullAdService noAds;
    static platform::NullVideoAdService noVideoAds;
    static platform::NullGamesService noGames;
    static platform::NullNotificationService noNotifications;
    static platform::NullDevice noDevice;
    GameServices s = *this;
    if (!s.ads) s.ads = &noAds;
    if (!s.videoAds) s.videoAds = &noVideoAds;
    if (!s.games) s.games = &noGames;
    if (!s.notifications) s.notifications = &noNotifications;
    if (!s.device) s.device = &noDevice;
    if (!s.http) {
        // The null client queues answers: one per thread of games would be wrong, but the
        // game runs on one thread.
        static platform::NullHttpClient noHttp;
        s.http = &noHttp;
    }
    return s;
}
