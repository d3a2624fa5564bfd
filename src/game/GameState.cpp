// State, tables and start-up of the game controller.
#include <algorithm>
#include <chrono>

#include "engine/OutsideText.h"
#include "game/Game.h"
#include "game/save/StoredKeys.h"
#include "game/services/GPGSIds.h"
#include "game/Logger.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/Utilities.h"

using namespace std::chrono_literals;

void Game::Start() {
    LoadState();
    BuildTables();
    RestoreReelPositions();
    ResetSpinResults();
    _hasUnfinishedSpin = ReadUnfinishedSpin();
    StartupStep("views");
    FindViewContainers();
    freegamesObject.Reset();
    StartupStep("screen");
    InitGameView();
    CountStart();
    StartupStep("sign-in");
    SignInGamesService();
    StartupStep("reminders");
    ScheduleReminders();
    StartupStep("video ads");
    InitVideoAds();
    if (_hasUnfinishedSpin) {
        StartupStep("resume spin");
        ResumeUnfinishedSpin();
    } else if (_freeTotal > 0) {
        StartupStep("resume free games");
        ResumeFreeGames();
    }
}

namespace {

bool ReadBool(const char* key, bool fallback) {
    const std::string text = SecurityPlayerPrefs::GetString(key, Utilities::BoolText(fallback));
    if (auto value = Utilities::ParseBool(text)) return *value;
    Logger::Log(std::string("stored \"") + key + "\" is not a bool, using " + Utilities::BoolText(fallback), "start-up");
    return fallback;
}

// Reads a stored date-time, takes the default when it is missing or unreadable, and
// writes the value back at once so that the first start fixes it.
platform::TimePoint ReadAndFixDateTime(const char* key, platform::TimePoint fallback) {
    const std::string text = SecurityPlayerPrefs::GetString(key, "");
    platform::TimePoint value = fallback;
    if (!text.empty()) {
        if (auto parsed = platform::ParseDateTime(text)) {
            value = *parsed;
        } else {
            Logger::Log(std::string("stored \"") + key + "\" is not a date-time, using the default", "start-up");
        }
    }
    SecurityPlayerPrefs::SetString(key, platform::FormatDateTime(value));
    return value;
}

// Stored numbers that do not read take their defaults wherever they are read; said here
// once a start, with the key and what it holds.
void SayStoredNumbersThatDoNotRead() {
    struct Number {
        const char* key;
        bool wide;  // 64 bits
    };
    constexpr Number NUMBERS[] = {
        {keys::CREDIT, true},      {keys::BET, false},        {keys::PAYLINE, false},    {keys::FREE_TOTAL, false},
        {keys::FREE_LEFT, false},  {keys::PLAY_COUNT, false}, {keys::SCATTER_COUNT, false}, {keys::WIN_ALL, true},
        {keys::OPEN_COUNT, false}, {keys::BIG_WIN, false},    {keys::WON_TYPES, false},  {keys::FREE_SERIES, false},
    };
    for (const Number& n : NUMBERS) {
        if (SecurityPlayerPrefs::ReadsAsInteger(n.key, n.wide)) continue;
        Logger::Log("stored " + engine::QuotedOutsideText(n.key) + " holds " +
                        engine::QuotedOutsideText(SecurityPlayerPrefs::GetString(n.key)) + ", not a " +
                        (n.wide ? "64" : "32") + "-bit integer; it reads as its default",
                    "start-up");
    }
}

}  // namespace

void Game::LoadState() {
    // A damaged save: entries whose names were damaged are known again by their contents.
    if (SecurityPlayerPrefs::FoundDamage())
        SecurityPlayerPrefs::RecoverDamagedNames(std::vector<std::string>(kStoredKeys.begin(), kStoredKeys.end()));
    SayStoredNumbersThatDoNotRead();
    // 1. switches
    isSound = ReadBool(keys::IS_SOUND, true);
    isReview = ReadBool(keys::IS_REVIEW, false);

    // 2. gift times
    const auto now = _clock.UtcNow();
    hourly = ReadAndFixDateTime(keys::HOURLY, now + 5min);
    daily = ReadAndFixDateTime(keys::DAILY, now + 1h);
    KeepGiftsWithinPeriod(false);  // the reminders are scheduled later in the start-up

    // 3. credits: the entry (an older 32-bit one reads the same), else a new player's; an
    // entry that is no number is logged by the store
    _startFindings.creditRead = !SecurityPlayerPrefs::GetSecurityValue(keys::CREDIT).empty() &&
                                SecurityPlayerPrefs::ReadsAsInteger(keys::CREDIT, true);
    _credit = SecurityPlayerPrefs::GetLong(keys::CREDIT, CREDITS);
    if (_credit < 0 || _credit > CREDIT_LIMIT) {
        // Play never leaves this range; beyond it the arithmetic of a spin could overflow.
        const int64_t fixed = std::clamp<int64_t>(_credit, 0, CREDIT_LIMIT);
        Logger::Log("stored \"Credit\" " + std::to_string(_credit) + " out of range, using " + std::to_string(fixed),
                    "start-up");
        _credit = fixed;
    }

    // 4. bet, lines, free games, counters
    _bet = SecurityPlayerPrefs::GetInt(keys::BET, 3);
    if (_bet < 1) {
        Logger::Log("stored \"Bet\" below 1, using 1", "start-up");
        _bet = 1;
    }
    if (_bet > BET_LIMIT) {
        Logger::Log("stored \"Bet\" " + std::to_string(_bet) + " above " + std::to_string(BET_LIMIT) + ", using " +
                        std::to_string(BET_LIMIT),
                    "start-up");
        _bet = BET_LIMIT;
    }
    _payline = SecurityPlayerPrefs::GetInt(keys::PAYLINE, 20);
    if (_payline < 1 || _payline > PAYLINE_COUNT) {
        // It indexes the payline table: bring it into range rather than read past it.
        int fixed = _payline < 1 ? 1 : PAYLINE_COUNT;
        Logger::Log("stored \"Payline\" " + std::to_string(_payline) + " out of range, using " + std::to_string(fixed),
                    "start-up");
        _payline = fixed;
    }
    _win = 0;
    _scatter = 0;
    _freeTotal = SecurityPlayerPrefs::GetInt(keys::FREE_TOTAL, 0);
    _freeLeft = SecurityPlayerPrefs::GetInt(keys::FREE_LEFT, 0);
    // A series holds 0…100 games and never has more left than it holds.
    const int total = std::clamp(_freeTotal, 0, MAX_FREE_GAMES);
    const int left = std::clamp(_freeLeft, 0, total);
    if (total != _freeTotal || left != _freeLeft) {
        Logger::Log("stored free games " + std::to_string(_freeLeft) + " of " + std::to_string(_freeTotal) +
                        " out of range, using " + std::to_string(left) + " of " + std::to_string(total),
                    "start-up");
        _freeTotal = total;
        _freeLeft = left;
    }
    _luckyTimer = 0;
    _playCount = std::max(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0), 0);
    isSpinning = false;
    isRunningEffect = false;
    isGetReward = false;
}

void Game::RestoreReelPositions() {
    const std::string text = SecurityPlayerPrefs::GetString(keys::REEL, "2|4|4");
    if (auto stops = Utilities::ParseReel(text, REEL_LENGTH)) {
        _reelIndex = *stops;
    } else {
        Logger::Log("stored \"Reel\" " + engine::QuotedOutsideText(text) + " is not three stops 0…21, using 2|4|4", "start-up");
        _reelIndex = {2, 4, 4};
    }
}

void Game::ResetSpinResults() {
    _reelStatus = {};
    _reelItem = {};
    _winPosition = {};
    _winType = {};
    _winPayline = {};
    _scatterPosition = {};
}

void Game::CountStart() {
    const int opens = SecurityPlayerPrefs::GetInt(keys::OPEN_COUNT, 0);
    if (opens > 5) {
        StartupStep("promotion");
        FetchCrossPromotion();
    }
    SecurityPlayerPrefs::SetInt(keys::OPEN_COUNT, NextCount(opens));
}
