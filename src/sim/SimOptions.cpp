/*
 * Turns the arguments of the command line into Options or one error message. A single table serves
 * both parsing and help: each option is entered with its help text and a setter that writes
 * straight into the Options the table was built on. ParseOptions runs that table over the
 * arguments and then checks the rules that involve several options at once. UsageText builds the
 * same table on a throwaway Options just to get its text, so the help and the accepted options
 * change together.
 */
#include "sim/SimOptions.h"

#include <charconv>
#include <optional>
#include <string>

#include "engine/OutsideText.h"
#include "platform/cli/OptionTable.h"

namespace sim {

namespace {

// 2^40 is 1,099,511,627,776, which fits int64_t, so the cast for ParseWhole loses nothing.
constexpr uint64_t MAX_SPINS = uint64_t(1) << 40;
constexpr int MAX_THREADS = 256;
constexpr int64_t MAX_CREDIT = int64_t(1) << 52;

// A whole decimal number and nothing else (no '+', no spaces), within [low, high].
std::optional<int64_t> ParseWhole(const std::string& text, int64_t low, int64_t high) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that isn't part of the number: "12x" gives 12 with
    // ptr at the x, and ptr != end refuses it. Empty text and a number too large for int64_t come
    // back as an error in ec. A minus sign is read, so "-3" is turned away by the range, not by
    // the parsing.
    if (ec != std::errc() || ptr != end || value < low || value > high) return std::nullopt;
    return value;
}

// Seeds use the whole unsigned range, which ParseWhole can't hold: 18446744073709551615 is
// accepted here, and one more overflows and gives nullopt.
std::optional<uint64_t> ParseSeed(const std::string& text) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    // Signs are refused before parsing, even where the value would fit: "-0" fails here, while
    // ParseWhole takes it as 0.
    if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// The tool's options, each with its help and what it sets in o; creditGiven tells whether
// --credit was given.
cli::OptionTable Table(Options& o, bool& creditGiven) {
    // The setters keep references to o and creditGiven, so both must outlive the table. A setter
    // returns an empty string when it has stored the value, else the message for the user, and it
    // leaves o unchanged in that case.
    cli::OptionTable t;
    t.Text("usage: vortalux-sim [--exact] [--spins N] [--seed N] [--threads T] [--bet B] [--lines L]");
    t.Text("                    [--threshold 35|65|auto] [--credit C] [--new-player] [--json] [--version]");
    t.Text("                    [--help]");
    t.Text("");
    t.Text("The machine's math, by the game's own rules: the return of paid spins with the free games");
    t.Text("they trigger, and the figures behind it.");
    t.Text("");
    t.Text("modes");
    t.Row("(default)", "simulation: N paid spins, each with every free game it triggers");
    t.Add({"--exact", "",
           "exact figures from every stop triple and its probability, the win cap's\n"
           "second draw and the free-game series (solved, not sampled); needs a fixed\n"
           "threshold and ignores --spins, --seed and --threads",
           cli::SetFlag(o.exact)});
    t.Text("");
    t.Text("options");
    t.Add({"--spins", "N", "paid spins to simulate, 1 to 2^40 (default 1000000)",
           [&o](const std::string& v) -> std::string {
               auto n = ParseWhole(v, 1, int64_t(MAX_SPINS));
               if (!n) return "--spins must be a whole number from 1 to 2^40, not " + engine::QuotedOutsideText(v);
               o.spins = uint64_t(*n);
               return "";
           }});
    t.Add({"--seed", "N", "seed of the generator, 0 to 2^64-1 (default 1)",
           [&o](const std::string& v) -> std::string {
               auto n = ParseSeed(v);
               if (!n) return "--seed must be a whole number from 0 to 2^64-1, not " + engine::QuotedOutsideText(v);
               o.seed = *n;
               return "";
           }});
    t.Add({"--threads", "T",
           "threads, 1 to 256 (default 1); the spins are played in chunks of 65536,\n"
           "chunk k with the generator jumped k times, and the threads take the\n"
           "chunks in turn: a seed gives the same figures on any number of threads",
           [&o](const std::string& v) -> std::string {
               auto n = ParseWhole(v, 1, MAX_THREADS);
               if (!n) return "--threads must be 1 to 256, not " + engine::QuotedOutsideText(v);
               // The range check keeps the value at 256 or less, so narrowing it to int can't
               // change it.
               o.threads = int(*n);
               return "";
           }});
    t.Add({"--bet", "B", "bet per line, 1 to 9 (default 1)",
           [&o](const std::string& v) -> std::string {
               // The limit follows Machine::MAXBET, but the 9 in the help and in the message is
               // plain text: a change of the constant needs both edited.
               auto n = ParseWhole(v, 1, Machine::MAXBET);
               if (!n) return "--bet must be 1 to 9, not " + engine::QuotedOutsideText(v);
               o.settings.bet = int(*n);
               return "";
           }});
    t.Add({"--lines", "L", "lines played, 1 to 20 (default 20)",
           [&o](const std::string& v) -> std::string {
               // As with the bet, the 20 in both texts has to be kept in step with PAYLINE_COUNT
               // by hand.
               auto n = ParseWhole(v, 1, Machine::PAYLINE_COUNT);
               if (!n) return "--lines must be 1 to 20, not " + engine::QuotedOutsideText(v);
               o.settings.lines = int(*n);
               return "";
           }});
    t.Add({"--threshold", "35", "the wild re-draw's threshold held at 35 for every spin (default)",
           [&o](const std::string& v) -> std::string {
               // The value is compared as text, not parsed, so "035" is refused although it is the
               // number 35.
               if (v == "auto") o.settings.threshold = mathmodel::AUTO_THRESHOLD;
               else if (v == "35" || v == "65") o.settings.threshold = v == "35" ? Machine::NORMAL_THRESHOLD : Machine::LUCKY_THRESHOLD;
               else return "--threshold must be 35, 65 or auto, not " + engine::QuotedOutsideText(v);
               return "";
           }});
    // This row and the next only describe further values of --threshold; the setter added above
    // handles all three.
    t.Row("--threshold 65", "held at 65: every spin plays in the machine's wild mode (a lucky streak)");
    t.Row("--threshold auto",
          "the game's wild-mode rule, with the balance set to C before every paid\n"
          "spin (free games carry that balance and their wins); simulation only —\n"
          "with --exact it is refused (exit status 2)");
    t.Add({"--credit", "C", "the balance C for --threshold auto, at least the total bet (default 1000)",
           [&o, &creditGiven](const std::string& v) -> std::string {
               // Only the fixed range is checked here. The total bet depends on --bet and --lines,
               // which may still follow on the command line, so the value can't be compared with
               // it yet.
               auto n = ParseWhole(v, 0, MAX_CREDIT);
               if (!n) return "--credit must be a whole number from 0 to 2^52, not " + engine::QuotedOutsideText(v);
               o.settings.credit = *n;
               // The flag is needed because the value alone doesn't tell: "--credit 1000" looks
               // the same as the default.
               creditGiven = true;
               return "";
           }});
    t.Add({"--new-player", "",
           "the first-scatter rule of a new player, counting settled spins and awards\n"
           "from zero (one new player per chunk of 65536 spins); simulation only.\n"
           "Without it the rule is off, as for a player who has had free games.",
           cli::SetFlag(o.settings.newPlayer)});
    t.Add({"--json", "", "one JSON object instead of the table", cli::SetFlag(o.json)});
    t.Add({"--version", "", "the game's version, then exit", cli::SetFlag(o.version)});
    t.Add({"--help", "", "this text", cli::SetFlag(o.help), cli::InBrowser::Taken, "-h"});
    t.Text("");
    t.Text("figures");
    t.Row("rtp", "credits won per credit staked on paid spins, free games' wins included");
    t.Row("base_return", "the paid spins' own wins per credit staked");
    t.Row("hit_frequency", "share of paid spins whose final win is above 0");
    t.Row("scatter_frequency", "share of paid spins whose final outcome shows three scatters");
    t.Row("cap_redraw_frequency", "share of paid spins whose first outcome was above the win cap");
    t.Row("free_games_per_series", "free games played per series (12 awarded, plus retriggers, cap 100)");
    t.Row("free_game_win", "mean win of one free game (doubled), credits");
    t.Row("free_game_scatter_frequency", "share of free games that retrigger");
    t.Row("win_types", "shares of the lines played in the paid spins' final outcomes, types 0-12");
    t.Row("standard_error", "of rtp (simulation)");
    t.Text("");
    t.Text("Bad arguments print one line on standard error and exit with status 2.");
    return t;
}

}  // namespace

const char* UsageText() {
    // Built at the first call and kept for the life of the program, which is what keeps the
    // returned pointer valid. The Options it was built on are gone by then, but only the finished
    // text is kept.
    static const std::string text = [] {
        Options unused;
        bool creditGiven = false;
        return Table(unused, creditGiven).Help();
    }();
    return text.c_str();
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    bool creditGiven = false;
    // Returns a copy of r with the message set. The options read so far go with it, so a caller
    // must look at error before using them.
    auto fail = [&](std::string message) {
        r.error = std::move(message);
        return r;
    };
    if (std::string why = Table(o, creditGiven).Parse(args); !why.empty()) return fail(why);
    // Help and version skip the checks below: "--help --credit 5" still shows the help, though
    // --credit without auto would otherwise be an error.
    if (o.help || o.version) return r;
    // Checked once all arguments are read, so "--credit 500 --threshold auto" is as good as the
    // other order.
    if (creditGiven && o.settings.threshold != mathmodel::AUTO_THRESHOLD)
        return fail("--credit is used only with --threshold auto");
    if (std::string why = mathmodel::CheckSettings(o.settings, o.exact); !why.empty()) return fail(why);
    return r;
}

}  // namespace sim
