#include "sim/SimOptions.h"

#include <charconv>
#include <optional>

#include "engine/OutsideText.h"

namespace sim {

namespace {

constexpr uint64_t MAX_SPINS = uint64_t(1) << 40;
constexpr int MAX_THREADS = 256;
constexpr int64_t MAX_CREDIT = int64_t(1) << 52;

// A whole decimal number and nothing else (no '+', no spaces), within [low, high].
std::optional<int64_t> ParseWhole(const std::string& text, int64_t low, int64_t high) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < low || value > high) return std::nullopt;
    return value;
}

std::optional<uint64_t> ParseSeed(const std::string& text) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

const char* UsageText() {
    return R"(usage: vortalux-sim [--exact] [--spins N] [--seed N] [--threads T] [--bet B] [--lines L]
                    [--threshold 35|65|auto] [--credit C] [--new-player] [--json] [--help]

The machine's math, by the game's own rules: the return of paid spins with the free games
they trigger, and the figures behind it.

modes
  (default)          simulation: N paid spins, each with every free game it triggers
  --exact            exact figures from every stop triple and its probability, the win cap's
                     second draw and the free-game series (solved, not sampled); needs a fixed
                     threshold and ignores --spins, --seed and --threads

options
  --spins N          paid spins to simulate, 1 to 2^40 (default 1000000)
  --seed N           seed of the generator, 0 to 2^64-1 (default 1)
  --threads T        threads, 1 to 256 (default 1); the spins are played in chunks of 65536,
                     chunk k with the generator jumped k times, and the threads take the
                     chunks in turn: a seed gives the same figures on any number of threads
  --bet B            bet per line, 1 to 9 (default 1)
  --lines L          lines played, 1 to 20 (default 20)
  --threshold 35     the wild re-draw's threshold held at 35 for every spin (default)
  --threshold 65     held at 65: every spin plays in the machine's wild mode (a lucky streak)
  --threshold auto   the game's wild-mode rule, with the balance set to C before every paid
                     spin (free games carry that balance and their wins); simulation only —
                     with --exact it is refused (exit status 2)
  --credit C         the balance C for --threshold auto, at least the total bet (default 1000)
  --new-player       the first-scatter rule of a new player, counting settled spins and awards
                     from zero (one new player per chunk of 65536 spins); simulation only.
                     Without it the rule is off, as for a player who has had free games.
  --json             one JSON object instead of the table
  --help             this text

figures
  rtp                credits won per credit staked on paid spins, free games' wins included
  base_return        the paid spins' own wins per credit staked
  hit_frequency      share of paid spins whose final win is above 0
  scatter_frequency  share of paid spins whose final outcome shows three scatters
  cap_redraw_frequency  share of paid spins whose first outcome was above the win cap
  free_games_per_series  free games played per series (12 awarded, plus retriggers, cap 100)
  free_game_win      mean win of one free game (doubled), credits
  free_game_scatter_frequency  share of free games that retrigger
  win_types          shares of the lines played in the paid spins' final outcomes, types 0-12
  standard_error     of rtp (simulation)

Bad arguments print one line on standard error and exit with status 2.
)";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    bool creditGiven = false;
    auto fail = [&](std::string message) {
        r.error = std::move(message);
        return r;
    };

    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        if (name.rfind("--", 0) == 0) {
            const size_t eq = name.find('=');
            if (eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
        }
        auto flag = [&](bool& target) {
            if (inlineValue) return false;
            target = true;
            return true;
        };
        // The value of an option: "--name value" or "--name=value".
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };

        if (name == "--exact" || name == "--json" || name == "--new-player" || name == "--help" || name == "-h") {
            bool& target = name == "--exact" ? o.exact
                           : name == "--json" ? o.json
                           : name == "--new-player" ? o.settings.newPlayer
                                                    : o.help;
            if (!flag(target)) return fail(name + " takes no value");
            continue;
        }
        if (name != "--spins" && name != "--seed" && name != "--threads" && name != "--bet" && name != "--lines" &&
            name != "--threshold" && name != "--credit")
            return fail("unknown option " + args[i]);
        const auto text = value();
        if (!text) return fail("option " + name + " needs a value");

        if (name == "--spins") {
            auto v = ParseWhole(*text, 1, int64_t(MAX_SPINS));
            if (!v) return fail("--spins must be a whole number from 1 to 2^40, not " + engine::QuotedOutsideText(*text));
            o.spins = uint64_t(*v);
        } else if (name == "--seed") {
            auto v = ParseSeed(*text);
            if (!v) return fail("--seed must be a whole number from 0 to 2^64-1, not " + engine::QuotedOutsideText(*text));
            o.seed = *v;
        } else if (name == "--threads") {
            auto v = ParseWhole(*text, 1, MAX_THREADS);
            if (!v) return fail("--threads must be 1 to 256, not " + engine::QuotedOutsideText(*text));
            o.threads = int(*v);
        } else if (name == "--bet") {
            auto v = ParseWhole(*text, 1, Game::MAXBET);
            if (!v) return fail("--bet must be 1 to 9, not " + engine::QuotedOutsideText(*text));
            o.settings.bet = int(*v);
        } else if (name == "--lines") {
            auto v = ParseWhole(*text, 1, Game::PAYLINE_COUNT);
            if (!v) return fail("--lines must be 1 to 20, not " + engine::QuotedOutsideText(*text));
            o.settings.lines = int(*v);
        } else if (name == "--threshold") {
            if (*text == "auto") {
                o.settings.threshold = mathmodel::AUTO_THRESHOLD;
            } else if (*text == "35" || *text == "65") {
                o.settings.threshold = *text == "35" ? Game::NORMAL_THRESHOLD : Game::LUCKY_THRESHOLD;
            } else {
                return fail("--threshold must be 35, 65 or auto, not " + engine::QuotedOutsideText(*text));
            }
        } else {  // --credit
            auto v = ParseWhole(*text, 0, MAX_CREDIT);
            if (!v) return fail("--credit must be a whole number from 0 to 2^52, not " + engine::QuotedOutsideText(*text));
            o.settings.credit = *v;
            creditGiven = true;
        }
    }
    if (o.help) return r;
    if (creditGiven && o.settings.threshold != mathmodel::AUTO_THRESHOLD)
        return fail("--credit is used only with --threshold auto");
    if (std::string why = mathmodel::CheckSettings(o.settings, o.exact); !why.empty()) return fail(why);
    return r;
}

}  // namespace sim
