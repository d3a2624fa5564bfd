// The math tool's command line (the math model itself: tests/machine/math_model_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <variant>
#include <vector>

#include "TestSupport.h"
#include "game/machine/MathModel.h"

namespace {

using mathmodel::Figures;

mathmodel::Settings Make(int bet, int lines, int threshold) {
    mathmodel::Settings s;
    s.bet = bet;
    s.lines = lines;
    s.threshold = threshold;
    return s;
}

// Just enough JSON for the tool's one object: numbers, strings, booleans, arrays of numbers.
using JsonValue = std::variant<double, std::string, bool, std::vector<double>>;

// Reads the text in one pass: _i is the shared cursor, and each reader leaves it just past what it
// took. A reader that returns false ends the whole parse, with the fields read so far still in
// place. Use a new object for each text, since Parse does not clear _fields and a key left from an
// earlier text would count as a duplicate.
class JsonObject {
public:
    // False when `text` is not one JSON object of such values.
    bool Parse(const std::string& text) {
        _s = text;
        _i = 0;
        if (!Expect('{')) return false;
        Skip();
        // The empty object is taken here because the loop below demands a key. For the same reason
        // a trailing comma fails: in {"a": 1,} the key reader meets the brace where it wants a
        // quote.
        if (Peek() == '}') return Finish();
        for (;;) {
            std::string key;
            JsonValue value;
            if (!String(key) || !Expect(':') || !Value(value)) return false;
            if (!_fields.emplace(key, value).second) return false;  // no key twice
            Skip();
            if (Peek() == ',') {
                ++_i;
                continue;
            }
            if (Peek() == '}') return Finish();
            return false;
        }
    }
    bool Has(const std::string& key) const { return _fields.count(key) != 0; }
    // Null when the key is absent and also when its value is of another type, so a non-null result
    // checks both. The pointer leads into _fields and lasts no longer than this object.
    template <class T>
    const T* Get(const std::string& key) const {
        auto it = _fields.find(key);
        return it == _fields.end() ? nullptr : std::get_if<T>(&it->second);
    }

private:
    // The cast matters: std::isspace is undefined for a negative char other than EOF.
    void Skip() {
        while (_i < _s.size() && std::isspace(static_cast<unsigned char>(_s[_i]))) ++_i;
    }
    // Moves the cursor past white space, so afterwards _i stands on the character returned. The
    // end of the text gives '\0', which matches none of the characters the callers look for, so a
    // text cut short fails.
    char Peek() {
        Skip();
        return _i < _s.size() ? _s[_i] : '\0';
    }
    bool Expect(char c) {
        if (Peek() != c) return false;
        ++_i;
        return true;
    }
    // Called with the cursor on the closing brace. Only white space, such as a final newline, may
    // follow it.
    bool Finish() {
        ++_i;
        Skip();
        return _i == _s.size();
    }
    // Appends to `out`, so callers pass an empty string. Spaces between the quotes are kept.
    bool String(std::string& out) {
        if (!Expect('"')) return false;
        while (_i < _s.size() && _s[_i] != '"') {
            if (_s[_i] == '\\') return false;  // the tool writes no escapes
            out += _s[_i++];
        }
        // Steps over the closing quote; false when the text ended before one came.
        return _i++ < _s.size();
    }
    // strtod finds where the number ends, such as at the comma in "0.25,". It also reads "inf" and
    // "nan" and turns an overflow into infinity, all of which the isfinite check refuses.
    bool Number(double& out) {
        Skip();
        const char* start = _s.c_str() + _i;
        char* end = nullptr;
        out = std::strtod(start, &end);
        if (end == start || !std::isfinite(out)) return false;
        _i += size_t(end - start);
        return true;
    }
    bool Value(JsonValue& out) {
        const char c = Peek();
        if (c == '"') {
            std::string s;
            if (!String(s)) return false;
            out = s;
            return true;
        }
        // Peek has left _i on the first letter. At the end of the text _i equals _s.size(), a
        // position that compare still accepts without throwing.
        if (_s.compare(_i, 4, "true") == 0 || _s.compare(_i, 5, "false") == 0) {
            const bool v = _s[_i] == 't';
            _i += v ? 4 : 5;
            out = v;
            return true;
        }
        if (c == '[') {
            ++_i;
            std::vector<double> items;
            // As with the empty object, [] needs its own case: the loop wants a number after the
            // bracket and after each comma, so [1,] is refused.
            if (Peek() == ']') {
                ++_i;
                out = items;
                return true;
            }
            for (;;) {
                double d;
                if (!Number(d)) return false;
                items.push_back(d);
                if (Peek() == ',') {
                    ++_i;
                    continue;
                }
                if (!Expect(']')) return false;
                out = items;
                return true;
            }
        }
        double d;
        if (!Number(d)) return false;
        out = d;
        return true;
    }

    std::string _s;
    size_t _i = 0;
    std::map<std::string, JsonValue> _fields;
};

// Only the path is quoted; `args` goes in as it stands, so that its spaces separate the arguments.
std::string Sim(const std::string& args) { return testsupport::Quote(VORTALUX_SIM_BINARY) + " " + args; }

TEST(SimToolTest, BadArgumentsExitWithStatusTwoAndOneLine) {
    // Some cases are wrong only by their combination or value: --credit 19 must fail with an auto
    // threshold, while a later test runs with --credit 200.
    const std::vector<std::string> cases = {
        "--bet 0",           "--bet 10",       "--bet 3x",         "--lines 21",     "--lines 0",
        "--spins -1",        "--spins 0",      "--spins 1e6",      "--threshold 50", "--threshold",
        "--frobnicate",      "--bet",          "extra",            "--threads 0",    "--seed -3",
        "--exact --threshold auto",            "--exact --new-player",               "--credit 500",
        "--threshold auto --credit 19",        "--json=yes",
    };
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        const auto r = testsupport::Run(Sim(args));
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty());
        // Must stop here on an empty text: find would give npos and size() - 1 would wrap round to
        // the same value, so the one-line check would pass.
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
    }
}

TEST(SimToolTest, HelpTellsTheUsage) {
    const auto r = testsupport::Run(Sim("--help"));
    EXPECT_EQ(r.status, 0);
    for (const char* word : {"usage: vortalux-sim", "--exact", "--spins", "--seed", "--threads", "--bet", "--lines",
                             "--threshold", "auto", "--credit", "--new-player", "--json"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

// Runs the tool as a process and compares its output with ComputeExact called directly on the same
// settings, so the arguments here and those of Make must be changed together.
TEST(SimToolTest, ExactJsonCarriesTheFiguresOfTheModel) {
    const auto r = testsupport::Run(Sim("--exact --json --threshold 65 --bet 2 --lines 9"));
    ASSERT_EQ(r.status, 0) << r.err;
    JsonObject j;
    ASSERT_TRUE(j.Parse(r.out)) << r.out;
    ASSERT_NE(j.Get<std::string>("mode"), nullptr);
    EXPECT_EQ(*j.Get<std::string>("mode"), "exact");
    const Figures f = mathmodel::ComputeExact(Make(2, 9, 65));
    const std::vector<std::pair<const char*, double>> numbers = {
        {"bet", 2},
        {"lines", 9},
        {"threshold", 65},
        {"rtp", f.rtp},
        {"base_return", f.baseReturn},
        {"hit_frequency", f.hitFrequency},
        {"scatter_frequency", f.scatterFrequency},
        {"cap_redraw_frequency", f.capRedrawFrequency},
        {"free_games_per_series", f.freeGamesPerSeries},
    };
    for (const auto& [key, value] : numbers) {
        const double* v = j.Get<double>(key);
        ASSERT_NE(v, nullptr) << key;
        // The tolerance is relative above 1 and absolute below: 6.5e-11 for the threshold of 65,
        // 1e-12 for a frequency of 0.2.
        EXPECT_NEAR(*v, value, 1e-12 * std::max(1.0, std::abs(value))) << key;
    }
    const auto* types = j.Get<std::vector<double>>("win_types");
    ASSERT_NE(types, nullptr);
    // Stops the test before the loop could index past the end of a shorter array.
    ASSERT_EQ(types->size(), 13u);
    for (size_t k = 0; k < 13; ++k) EXPECT_NEAR((*types)[k], f.winTypes[k], 1e-12) << "win type " << k;
    ASSERT_NE(j.Get<double>("seconds"), nullptr);
    EXPECT_FALSE(j.Has("standard_error"));  // nothing was sampled
}

// The figures are compared with no tolerance, so even the rounding of the sums must not depend on
// how the spins are shared among the threads.
TEST(SimToolTest, SimulationJsonIsTheSameForASeedOnAnyThreadCount) {
    const std::string args = "--json --spins 300000 --seed 42 --threads 3 --bet 4 --lines 7 --threshold auto --credit 200";
    const auto first = testsupport::Run(Sim(args));
    // Deriving the second command from the first keeps all but the thread count equal.
    const auto second = testsupport::Run(Sim(std::regex_replace(args, std::regex("--threads 3"), "--threads 8")));
    ASSERT_EQ(first.status, 0) << first.err;
    JsonObject a, b;
    ASSERT_TRUE(a.Parse(first.out)) << first.out;
    ASSERT_TRUE(b.Parse(second.out)) << second.out;
    EXPECT_EQ(*a.Get<std::string>("mode"), "simulation");
    // An automatic threshold is written as a string, where the exact run above gives a number.
    EXPECT_EQ(*a.Get<std::string>("threshold"), "auto");
    for (const char* key : {"spins", "rtp", "standard_error", "hit_frequency", "scatter_frequency",
                            "cap_redraw_frequency", "free_games_per_series", "base_return"}) {
        ASSERT_NE(a.Get<double>(key), nullptr) << key;
        EXPECT_EQ(*a.Get<double>(key), *b.Get<double>(key)) << key;
    }
    EXPECT_EQ(*a.Get<double>("spins"), 300000);
    EXPECT_GT(*a.Get<double>("standard_error"), 0);
    EXPECT_EQ(*a.Get<std::vector<double>>("win_types"), *b.Get<std::vector<double>>("win_types"));
    EXPECT_EQ(a.Get<std::vector<double>>("win_types")->size(), 13u);
    // Shows that the two runs really reported different thread counts, without which their
    // equality would prove little.
    EXPECT_EQ(*a.Get<double>("threads"), 3);
    EXPECT_EQ(*b.Get<double>("threads"), 8);
}

TEST(SimToolTest, NeedsNoLibraryOfTheScreenOrTheSound) {
    // The dynamic loader lists what the tool loads at start (and runs nothing of it).
    const auto r = testsupport::Run("LD_TRACE_LOADED_OBJECTS=1 " + testsupport::Quote(VORTALUX_SIM_BINARY));
    ASSERT_EQ(r.status, 0) << r.err;
    // Proves that the loader printed its list; with no output, every absence checked below would
    // hold for nothing.
    ASSERT_NE(r.out.find("libc.so"), std::string::npos) << r.out;
    for (const char* library : {"libSDL2", "libasound", "libpulse", "libX11", "libsqlite3", "libcurl", "libnotify"})
        EXPECT_EQ(r.out.find(library), std::string::npos) << library << " in\n" << r.out;
}

TEST(SimToolTest, TableIsTheDefaultOutput) {
    const auto r = testsupport::Run(Sim("--exact"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("return to player"), std::string::npos);
    // No brace anywhere means that no JSON object was printed.
    EXPECT_EQ(r.out.find('{'), std::string::npos);
}

}  // namespace
