/*
 * Turns one finished set of figures and its running time into text, either a JSON object on a
 * single line or an indented table. Both formatters build a string and return it, so writing it
 * out is the caller's part. They take the settings from the figures themselves, so a report names
 * the bet, lines and threshold its numbers belong to. Facts about sampling, such as the seed and
 * the standard error, appear only when the result is not exact. JSON carries plain fractions,
 * while the table shows shares as percentages.
 */
#include "sim/Report.h"

#include <cstdio>

namespace sim {

namespace {

// Gives up to 15 significant digits without trailing zeros, so 0.5 stays "0.5" and 12.0 becomes
// "12".
std::string Number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// Takes a fraction, not a percentage: 0.95123456 with the default four decimals gives "95.1235 %".
std::string Percent(double share, int decimals = 4) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f %%", decimals, share * 100.0);
    return buf;
}

std::string ThresholdText(const mathmodel::Settings& s) {
    return s.threshold == mathmodel::AUTO_THRESHOLD ? "auto" : std::to_string(s.threshold);
}

}  // namespace

std::string FormatJson(const mathmodel::Figures& f, double seconds) {
    const mathmodel::Settings& s = f.settings;
    std::string j = "{";
    // A comma goes before each field but the first, which is known by j still holding just the
    // opening brace. The value is inserted as it is, so a text value must bring its own quotes.
    auto field = [&](const char* name, const std::string& value) {
        if (j.size() > 1) j += ", ";
        j += '"';
        j += name;
        j += "\": ";
        j += value;
    };
    field("mode", f.exact ? "\"exact\"" : "\"simulation\"");
    field("bet", std::to_string(s.bet));
    field("lines", std::to_string(s.lines));
    field("threshold", s.threshold == mathmodel::AUTO_THRESHOLD ? "\"auto\"" : std::to_string(s.threshold));
    // The key is present only for the automatic threshold; a reader of the JSON has to allow for
    // its absence.
    if (s.threshold == mathmodel::AUTO_THRESHOLD) field("credit", std::to_string(s.credit));
    field("new_player", s.newPlayer ? "true" : "false");
    field("rtp", Number(f.rtp));
    field("base_return", Number(f.baseReturn));
    field("hit_frequency", Number(f.hitFrequency));
    field("scatter_frequency", Number(f.scatterFrequency));
    field("cap_redraw_frequency", Number(f.capRedrawFrequency));
    field("free_games_per_series", Number(f.freeGamesPerSeries));
    field("free_game_win", Number(f.freeGameWin));
    field("free_game_scatter_frequency", Number(f.freeGameScatterFrequency));
    std::string types = "[";
    // The position in the array is the number of the win type, so the order must be kept.
    for (size_t k = 0; k < f.winTypes.size(); ++k) types += (k ? ", " : "") + Number(f.winTypes[k]);
    field("win_types", types + "]");
    if (!f.exact) {
        field("spins", std::to_string(f.spins));
        field("series", std::to_string(f.series));
        field("standard_error", Number(f.standardError));
        field("seed", std::to_string(f.seed));
        field("threads", std::to_string(f.threads));
    }
    field("seconds", Number(seconds));
    return j + "}\n";
}

std::string FormatTable(const mathmodel::Figures& f, double seconds) {
    const mathmodel::Settings& s = f.settings;
    std::string t;
    // One buffer serves the rows, the win types and the last line; each is appended to t before
    // the next overwrites it. snprintf cuts a line that would exceed 159 characters.
    char line[160];
    auto row = [&](const char* name, const std::string& value) {
        std::snprintf(line, sizeof line, "  %-30s %s\n", name, value.c_str());
        t += line;
    };
    t += f.exact ? "VORTALUX math, exact\n" : "VORTALUX math, simulation\n";
    row("bet per line", std::to_string(s.bet));
    row("lines", std::to_string(s.lines));
    // Widened before the multiplication, so the product is formed in 64 bits.
    row("total bet", std::to_string(int64_t(s.bet) * s.lines));
    row("lucky threshold", ThresholdText(s) + (s.threshold == mathmodel::AUTO_THRESHOLD
                                                   ? " (balance " + std::to_string(s.credit) + " before each paid spin)"
                                                   : std::string()));
    row("first-scatter rule", s.newPlayer ? "on (new player)" : "off");
    if (!f.exact) {
        row("paid spins", std::to_string(f.spins));
        row("seed, threads", std::to_string(f.seed) + ", " + std::to_string(f.threads));
    }
    t += "\n";
    std::string rtp = Percent(f.rtp);
    if (!f.exact) rtp += "  (standard error " + Percent(f.standardError) + ")";
    row("return to player", rtp);
    row("  of it, paid spins", Percent(f.baseReturn));
    // Found by subtraction: a return of 0.95 with 0.60 from paid spins shows 35.0000 % here.
    row("  of it, free games", Percent(f.rtp - f.baseReturn));
    row("hit frequency", Percent(f.hitFrequency));
    row("three scatters (free games)", Percent(f.scatterFrequency));
    row("win cap re-draws", Percent(f.capRedrawFrequency));
    row("free games per series", Number(f.freeGamesPerSeries));
    row("mean win of a free game", Number(f.freeGameWin));
    row("retriggers per free game", Percent(f.freeGameScatterFrequency));
    if (!f.exact) row("series played", std::to_string(f.series));
    t += "\n  lines by win type\n";
    // Indexed by win type, so the order must follow the model's numbering. A larger WIN_TYPES
    // needs more names, or the tail holds null pointers that %s can't print.
    static const char* names[mathmodel::WIN_TYPES] = {
        "no win",      "three triple diamonds", "three wilds", "red sevens", "purple sevens",
        "any sevens",  "triple bars",           "double bars", "single bars", "three cherries",
        "any bars",    "two cherries",          "one cherry"};
    for (int k = 0; k < mathmodel::WIN_TYPES; ++k) {
        // Six decimals keep rare types visible: a share of 0.0000002 prints as 0.000020 %, where
        // four would show zero.
        std::snprintf(line, sizeof line, "  %4d %-25s %s\n", k, names[k], Percent(f.winTypes[size_t(k)], 6).c_str());
        t += line;
    }
    std::snprintf(line, sizeof line, "\n  %.3f s\n", seconds);
    t += line;
    return t;
}

}  // namespace sim
