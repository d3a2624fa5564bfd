/*
 * Makes the one key text that includes the build's version, then lists all twenty key texts as
 * pointers.
 */
#include "game/save/StoredKeys.h"

namespace keys {

// Joined at start-up; the table below points into this string, so it must stay unchanged.
const std::string IS_REVIEW = std::string("isReview") + VERSION;

}  // namespace keys

// After IS_REVIEW, which this file makes first.
const std::array<const char*, 20> kStoredKeys = {
    keys::CREDIT,    keys::BET,   keys::LINES_PLAYED,  keys::FREE_TOTAL, keys::FREE_LEFT, keys::PLAY_COUNT,
    keys::SCATTER_COUNT, keys::WIN_ALL, keys::REEL_STOPS, keys::OPEN_COUNT, keys::IS_SOUND, keys::IS_REVIEW.c_str(),
    keys::HOURLY,    keys::DAILY, keys::BANNER,   keys::AUTHENTICATED,
    keys::BIG_WIN,   keys::WON_TYPES, keys::FREE_SERIES, keys::UNFINISHED_SPIN,
};
