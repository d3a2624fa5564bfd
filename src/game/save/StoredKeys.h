#pragma once
#include <array>

// Every key the game stores, for tools that show the store decoded.
inline constexpr std::array<const char*, 16> kStoredKeys = {
    "Credit", "Bet", "Payline", "FreeTotal", "FreeLeft", "PlayCount", "ScatterCount", "WinAll",
    "Reel", "OpenCount", "isSound", "isReview1.2.1", "hourly", "daily", "banner", "Authenticated",
};
