// State, tables and start-up of the game controller.
#include <algorithm>
#include <chrono>

#include "engine/OutsideText.h"
#include "game/Game.h"
#include "game/save/StoredKeys.h"
#include "game/services/GPGSIds.h"
#include "game/Diagnostics.h"
#include "game/PromptRules.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/Utilities.h"

using namespace std::chrono_literals;

void Game::Start() {
    LoadState();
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
    } else if (_machine.InFreeGames()) {
        StartupStep("resume free games");
        ResumeFreeGames();
    }
}

namespace {

bool ReadBool(const char* key, bool fallback) {
    const std::string text = SecurityPlayerPrefs::GetString(key, Utilities::BoolText(fallback));
    if (auto value = Utilities::ParseBool(text)) return *value;
    Diagnostics::Warn(std::string("stored \"") + key + "\" is not a bool, using " + Utilities::BoolText(fallback), "start-up");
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
            Diagnostics::Warn(std::string("stored \"") + key + "\" is not a date-time, using the default", "start-up");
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
        {keys::CREDIT, true},      {keys::BET, false},        {keys::LINES_PLAYED, false},    {keys::FREE_TOTAL, false},
        {keys::FREE_LEFT, false},  {keys::PLAY_COUNT, false}, {keys::SCATTER_COUNT, false}, {keys::WIN_ALL, true},
        {keys::OPEN_COUNT, false}, {keys::BIG_WIN, false},    {keys::WON_TYPES, false},  {keys::FREE_SERIES, false},
    };
    for (const Number& n : NUMBERS) {
        if (SecurityPlayerPrefs::ReadsAsInteger(n.key, n.wide)) continue;
        Diagnostics::Warn("stored " + engine::QuotedOutsideText(n.key) + " holds " +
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
    // switches
    isSound = ReadBool(keys::IS_SOUND, true);
    isReview = ReadBool(keys::IS_REVIEW.c_str(), false);

    // gift times
    const auto now = _clock.UtcNow();
    _gifts.hourly = ReadAndFixDateTime(keys::HOURLY, now + 5min);
    _gifts.daily = ReadAndFixDateTime(keys::DAILY, now + 1h);
    KeepGiftsWithinPeriod(false);  // the reminders are scheduled later in the start-up

    // credits: the entry (an older 32-bit one reads the same), else a new player's; an
    // entry that is no number is logged by the store. The machine keeps each figure within
    // the range in which play never overflows; a stored one beyond it is said.
    _startFindings.creditRead = !SecurityPlayerPrefs::GetSecurityValue(keys::CREDIT).empty() &&
                                SecurityPlayerPrefs::ReadsAsInteger(keys::CREDIT, true);
    const int64_t credit = SecurityPlayerPrefs::GetLong(keys::CREDIT, Machine::CREDITS);
    _machine.SetCredit(credit);
    if (_machine.credit() != credit)
        Diagnostics::Warn("stored \"Credit\" " + std::to_string(credit) + " out of range, using " +
                              std::to_string(_machine.credit()),
                          "start-up");

    // bet, lines, free games, counters
    const int bet = SecurityPlayerPrefs::GetInt(keys::BET, 3);
    _machine.SetBet(bet);
    if (bet < 1) {
        Diagnostics::Warn("stored \"Bet\" below 1, using 1", "start-up");
    } else if (_machine.bet() != bet) {
        Diagnostics::Warn("stored \"Bet\" " + std::to_string(bet) + " above " + std::to_string(Machine::BET_LIMIT) +
                              ", using " + std::to_string(_machine.bet()),
                          "start-up");
    }
    // The lines index the payline table: brought into range rather than read past it.
    const int lines = SecurityPlayerPrefs::GetInt(keys::LINES_PLAYED, 20);
    _machine.SetLinesPlayed(lines);
    if (_machine.linesPlayed() != lines)
        Diagnostics::Warn("stored \"Payline\" " + std::to_string(lines) + " out of range, using " +
                              std::to_string(_machine.linesPlayed()),
                          "start-up");
    // A series holds 0…100 games and never has more left than it holds.
    const int total = SecurityPlayerPrefs::GetInt(keys::FREE_TOTAL, 0);
    const int left = SecurityPlayerPrefs::GetInt(keys::FREE_LEFT, 0);
    _machine.SetFreeGames(left, total);
    if (_machine.freeTotal() != total || _machine.freeLeft() != left)
        Diagnostics::Warn("stored free games " + std::to_string(left) + " of " + std::to_string(total) +
                              " out of range, using " + std::to_string(_machine.freeLeft()) + " of " +
                              std::to_string(_machine.freeTotal()),
                          "start-up");
    _machine.SetPlayCount(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0));
    isSpinning = false;
    isRunningEffect = false;
    isGetReward = false;
}

void Game::SetGiftTimes(platform::TimePoint hourly, platform::TimePoint daily) {
    _gifts.hourly = hourly;
    _gifts.daily = daily;
}

void Game::RestoreReelPositions() {
    const std::string text = SecurityPlayerPrefs::GetString(keys::REEL_STOPS, "2|4|4");
    if (auto stops = Utilities::ParseReelStops(text, Machine::REEL_LENGTH)) {
        _machine.SetReelIndex(*stops);
    } else {
        Diagnostics::Warn("stored \"Reel\" " + engine::QuotedOutsideText(text) + " is not three stops 0…21, using 2|4|4", "start-up");
        _machine.SetReelIndex({2, 4, 4});
    }
}

void Game::ResetSpinResults() { _reelStatus = {}; }

void Game::CountStart() {
    const int opens = SecurityPlayerPrefs::GetInt(keys::OPEN_COUNT, 0);
    if (PromotionBannerRule::AtStart(opens)) {
        StartupStep("promotion");
        FetchCrossPromotion();
    }
    SecurityPlayerPrefs::SetInt(keys::OPEN_COUNT, NextCount(opens));
}
