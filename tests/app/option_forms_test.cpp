// Both programs read their options from one table: "--name value" and "--name=value" set the
// same, a flag takes no value, and every option the help shows is one the table takes.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/Options.h"
#include "sim/SimOptions.h"

namespace {

// Every field of a parsed command line, as text: two parses agree when these agree.
std::string Describe(const Options& o) {
    std::ostringstream s;
    auto opt = [&](const auto& v) {
        if (v) s << *v;
        else s << "-";
        s << "|";
    };
    s << o.dataDir << "|" << o.cacheDir << "|";
    opt(o.seed);
    s << (o.now ? platform::FormatIsoUtc(*o.now) : std::string("-")) << "|";
    s << o.headless << "|";
    opt(o.frames);
    s << o.dumpStore << "|" << o.screenWidth << "x" << o.screenHeight << "@" << o.dpi << "|";
    if (o.safeArea) s << (*o.safeArea)[0] << "," << (*o.safeArea)[1] << "," << (*o.safeArea)[2] << "," << (*o.safeArea)[3];
    s << "|";
    opt(o.script);
    opt(o.screenshot);
    opt(o.dumpScene);
    if (o.ads) {
        const platform::TestAdSettings& a = *o.ads;
        s << a.fillRate << "," << a.loadDelay.value_or(-1) << "," << a.adLength << "," << int(a.consent) << ","
          << int(a.privacyOptions) << "," << a.videoInitFails;
    } else {
        s << "off";
    }
    s << "|" << o.gamesOff << o.reducedMotion << "|" << int(o.notifications) << "|";
    opt(o.crossUrl);
    opt(o.backup);
    s << o.listNotifications << o.deliverNotifications << o.version << o.help;
    return s.str();
}

std::string Describe(const sim::Options& o) {
    std::ostringstream s;
    s << o.exact << o.json << o.help << o.version << "|" << o.spins << "|" << o.seed << "|" << o.threads << "|" << o.settings.bet
      << "|" << o.settings.lines << "|" << o.settings.threshold << "|" << o.settings.credit << "|"
      << o.settings.newPlayer;
    return s.str();
}

struct Case {
    std::string name, value;          // value empty: a flag
    std::vector<std::string> before = {};  // what the option needs beside it
};

// The option names a help text lists at the start of its rows ("  --name ...").
std::set<std::string> NamesInHelp(const std::string& help) {
    std::set<std::string> names;
    const std::regex row("^  (--[a-z-]+)");
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, row)) names.insert(m[1]);
    }
    return names;
}

// Each case in both forms against the defaults: the forms agree, and the option changed
// something. Every option of the help has a case.
template <class Parse>
void CheckBothForms(const std::vector<Case>& cases, const std::string& help, Parse parse) {
    std::set<std::string> covered;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.value);
        covered.insert(c.name);
        auto with = [&](std::vector<std::string> args) {
            args.insert(args.begin(), c.before.begin(), c.before.end());
            return parse(args);
        };
        const std::string defaults = with({}).second;
        if (c.value.empty()) {
            const auto alone = with({c.name});
            ASSERT_EQ(alone.first, "");
            EXPECT_NE(alone.second, defaults);
            EXPECT_EQ(with({c.name + "=1"}).first, c.name + " takes no value");
            continue;
        }
        const auto spaced = with({c.name, c.value});
        const auto joined = with({c.name + "=" + c.value});
        ASSERT_EQ(spaced.first, "");
        ASSERT_EQ(joined.first, "");
        EXPECT_EQ(spaced.second, joined.second);
        EXPECT_NE(spaced.second, defaults);
        // The same bad value is refused with the same line in both forms.
        const auto badSpaced = with({c.name, "#bad"}), badJoined = with({c.name + "=#bad"});
        EXPECT_EQ(badSpaced.first, badJoined.first);
        // Without its value.
        EXPECT_EQ(with({c.name}).first, c.name + " needs a value");
    }
    EXPECT_EQ(NamesInHelp(help), covered);
}

TEST(OptionForms, EveryOptionOfTheGameTakesBothForms) {
    testsupport::TempDir dir;
    const std::string folder = dir.str();
    const std::vector<Case> cases = {
        {"--data-dir", folder + "/save"},
        {"--cache-dir", folder + "/cache"},
        {"--seed", "7"},
        {"--now", "2026-12-23T09:00:00Z"},
        {"--headless", ""},
        {"--screen", "1080x2400@420"},
        {"--safe-area", "0,0,640,1000"},
        {"--script", folder + "/play.txt"},
        {"--screenshot", folder + "/shot.png"},
        {"--dump-scene", folder + "/scene.json"},
        {"--frames", "5184000"},
        {"--dump-store", ""},
        {"--backup", folder + "/save-copy.sqlite3"},
        {"--ads", "fill=50,delay=2"},
        {"--games", "off"},
        {"--reduced-motion", ""},
        {"--notifications", "denied"},
        {"--cross-url", "http://127.0.0.1:8080"},
        {"--list-notifications", ""},
        {"--deliver-notifications", ""},
        {"--version", ""},
        {"--help", ""},
    };
    CheckBothForms(cases, UsageText(), [](const std::vector<std::string>& args) {
        const ParseResult r = ParseOptions(args);
        return std::make_pair(r.error, Describe(r.options));
    });
    // A value that itself holds "=" is kept whole, and "--name=" gives the empty value.
    EXPECT_EQ(ParseOptions({"--ads=fill=50"}).options.ads->fillRate, 0.5);
    EXPECT_EQ(ParseOptions({"--data-dir="}).error, "--data-dir needs a folder");
    EXPECT_EQ(ParseOptions({"--bogus=1"}).error, "unknown option \"--bogus=1\" (see --help)");
    EXPECT_TRUE(ParseOptions({"-h"}).options.help);
    // An option given twice keeps its last value, whichever the forms.
    EXPECT_EQ(ParseOptions({"--seed=3", "--seed", "9"}).options.seed, 9u);
}

TEST(OptionForms, EveryOptionOfTheMathToolTakesBothForms) {
    const std::vector<Case> cases = {
        {"--exact", ""},
        {"--spins", "5000"},
        {"--seed", "18446744073709551615"},
        {"--threads", "2"},
        {"--bet", "3"},
        {"--lines", "9"},
        {"--threshold", "65"},
        {"--credit", "500", {"--threshold", "auto"}},  // used only with --threshold auto
        {"--new-player", ""},
        {"--json", ""},
        {"--version", ""},
        {"--help", ""},
    };
    CheckBothForms(cases, sim::UsageText(), [](const std::vector<std::string>& args) {
        const sim::ParseResult r = sim::ParseOptions(args);
        return std::make_pair(r.error, Describe(r.options));
    });
    EXPECT_EQ(sim::ParseOptions({"--threshold=auto", "--credit=500"}).options.settings.credit, 500);
    EXPECT_EQ(sim::ParseOptions({"--json=yes"}).error, "--json takes no value");
}

TEST(OptionForms, BothProgramsAcceptTheJoinedForm) {
    testsupport::TempDir dir;
    const auto game = testsupport::Run(std::string(VORTALUX_BINARY) + " --headless --seed=7 --now=2026-12-23T09:00:00Z --data-dir=" +
                                       testsupport::Quote(dir.str()));
    EXPECT_EQ(game.status, 0) << game.err;
    const auto sim = testsupport::Run(testsupport::Quote(VORTALUX_SIM_BINARY) + " --threads=2 --spins=70000 --json");
    EXPECT_EQ(sim.status, 0) << sim.err;
    EXPECT_NE(sim.out.find("\"rtp\""), std::string::npos) << sim.out;
}

}  // namespace
