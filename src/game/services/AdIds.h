#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "game/BuildSettings.h"

// The identifiers the ad services gave this game: build settings (game/BuildSettings.h), never
// read at run time. The iOS values are used on the iPhone player, the Android ones elsewhere,
// which on a desktop is always.
namespace ad_ids {

// The running platform is the iPhone player: never on a desktop.
inline constexpr bool IS_IPHONE_PLAYER = false;

inline std::string Choose(const char* android, const char* ios) { return IS_IPHONE_PLAYER ? ios : android; }

inline std::string BannerAdUnitId() { return Choose(game::build::AD_BANNER_ID_ANDROID, game::build::AD_BANNER_ID_IOS); }
inline std::string InterstitialAdUnitId() {
    return Choose(game::build::AD_INTERSTITIAL_ID_ANDROID, game::build::AD_INTERSTITIAL_ID_IOS);
}
inline std::string RewardedAdUnitId() { return Choose(game::build::AD_REWARDED_ID_ANDROID, game::build::AD_REWARDED_ID_IOS); }

inline constexpr const char* VIDEO_GAME_ID_ANDROID = game::build::VIDEO_GAME_ID_ANDROID;
inline constexpr const char* VIDEO_GAME_ID_IOS = game::build::VIDEO_GAME_ID_IOS;
inline constexpr const bool& VIDEO_TEST_MODE = game::build::VIDEO_TEST_MODE;

// The developers' test devices, from a comma-separated build setting.
inline std::vector<std::string> TestDeviceIds() {
    std::vector<std::string> ids;
    const std::string all = game::build::AD_TEST_DEVICE_IDS;
    size_t start = 0;
    while (start <= all.size()) {
        const size_t end = std::min(all.find(',', start), all.size());
        if (end > start) ids.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return ids;
}

}  // namespace ad_ids
