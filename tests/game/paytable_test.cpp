// The pay table, read from the dumped element tree and checked against the game's own win
// evaluation and the math tool's exact figures.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>

#include "SpinFixture.h"
#include "TestSupport.h"
#include "engine/SceneDump.h"
#include "game/Utilities.h"
#include "game/popups/Paytable.h"
#include "game/save/StoredKeys.h"

namespace {

// The value of "field": "…" on one line of the dump; empty when the line has none.
std::string Field(const std::string& line, const std::string& field) {
    const std::string key = "\"" + field + "\": \"";
    const size_t at = line.find(key);
    if (at == std::string::npos) return "";
    const size_t from = at + key.size();
    return line.substr(from, line.find('"', from) - from);
}

// What one row of the pay table shows, read from the dump.
struct PayRow {
    std::vector<int> symbols;
    std::string pay;
};

// The dump holds one element a line, children after their parent: the rows "Pay 1" … "Pay 12"
// with their symbol pictures and pay, and the other labels by name.
struct PaytableDump {
    std::map<int, PayRow> rows;
    std::map<std::string, std::string> texts;

    explicit PaytableDump(const std::string& json) {
        std::istringstream in(json);
        std::string line;
        int row = 0;
        bool inPanel = false;
        while (std::getline(in, line)) {
            const std::string name = Field(line, "name");
            if (name == paytable::PANEL) inPanel = true;
            if (!inPanel) continue;
            if (name.rfind("Pay ", 0) == 0 && name != "Pay Name" && name != "Pay Amount") {
                row = std::stoi(name.substr(4));
                rows[row];
            } else if (name.rfind("Symbol ", 0) == 0 && row) {
                const std::string picture = Field(line, "picture");
                rows[row].symbols.push_back(std::stoi(picture.substr(std::string("Images/item_").size())));
            } else if (name == "Pay Amount" && row) {
                rows[row].pay = Field(line, "text");
            } else if (!name.empty()) {
                texts[name] = Field(line, "text");
            }
        }
    }
};

int64_t Ungroup(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits.empty() ? -1 : std::stoll(digits);
}

// The last grouped number of a text ("… PAY 100,000" → 100000).
int64_t LastNumber(const std::string& text) {
    const size_t end = text.find_last_of("0123456789");
    if (end == std::string::npos) return -1;
    size_t begin = end;
    while (begin > 0 && (std::isdigit((unsigned char)text[begin - 1]) || text[begin - 1] == ',')) --begin;
    return Ungroup(text.substr(begin, end - begin + 1));
}

// The machine's own evaluation of one line showing s0, s1, s2, with blanks on every other row:
// its lines evaluated in the window, as after a spin.
struct Evaluated {
    int type, pay;
};
Evaluated Evaluate(const std::vector<int>& s, int bet, int line) {
    Machine m;
    m.SetBet(bet);
    m.SetLinesPlayed(line);
    Machine::Window window{};
    for (int r = 0; r < 3; ++r) window[size_t(r)][size_t(Machine::PAYLINE[size_t(line - 1)][size_t(r)])] = s[size_t(r)];
    m.SetReelItems(window);
    m.GetWin();
    return {m.winType()[size_t(line - 1)], m.winPayline()[size_t(line - 1)]};
}

class PaytableTest : public SpinFixture {
protected:
    PaytableDump Open(int bet, int lines) {
        StartGame(3, [&] {
            SecurityPlayerPrefs::SetInt(keys::BET, bet);
            SecurityPlayerPrefs::SetInt(keys::LINES_PLAYED, lines);
        });
        EXPECT_TRUE(Tap(paytable::AREA));
        host->Step();
        return PaytableDump(engine::DumpTree(*host->root()));
    }
};

}  // namespace

TEST_F(PaytableTest, PaysAreTheGamesOwnPayoutForEveryWinTypeAtBetsOneAndNine) {
    for (int bet : {1, 9}) {
        SCOPED_TRACE("bet " + std::to_string(bet));
        const PaytableDump dump = Open(bet, 20);
        ASSERT_EQ(dump.rows.size(), 12u);
        for (int type = 1; type <= 12; ++type) {
            SCOPED_TRACE("win type " + std::to_string(type));
            const PayRow& row = dump.rows.at(type);
            ASSERT_EQ(row.symbols.size(), 3u);
            const Evaluated game = Evaluate(row.symbols, bet, 1);
            EXPECT_EQ(game.type, type) << "the pictures show another combination";
            EXPECT_EQ(Ungroup(row.pay), game.pay) << row.pay;
            EXPECT_EQ(row.pay, Utilities::GroupDigits(game.pay));
        }
        // The top award of line 20, from the same evaluation on the last line.
        const Evaluated top = Evaluate(dump.rows.at(1).symbols, bet, Machine::PAYLINE_COUNT);
        EXPECT_EQ(top.pay, bet == 9 ? 100000 : 10000);
        EXPECT_EQ(LastNumber(dump.texts.at("Top Award")), top.pay) << dump.texts.at("Top Award");
        EXPECT_NE(dump.texts.at("Paytable Bet").find("PAYS AT " + std::to_string(bet) + " CREDIT"), std::string::npos);
        TearDown();
    }
}

TEST_F(PaytableTest, StatedReturnIsTheMathToolsExactFigure) {
    struct Case { int bet, lines; };
    for (const Case c : {Case{1, 20}, Case{9, 1}}) {
        const std::string stake = std::to_string(c.bet) + " \u00d7 " + std::to_string(c.lines);
        SCOPED_TRACE(stake);
        const PaytableDump dump = Open(c.bet, c.lines);
        for (const bool lucky : {false, true}) {
            auto r = testsupport::Run(std::string(VORTALUX_SIM_BINARY) + " --exact --json --bet " +
                                      std::to_string(c.bet) + " --lines " + std::to_string(c.lines) +
                                      (lucky ? " --threshold 65" : ""));
            ASSERT_EQ(r.status, 0) << r.err;
            const size_t at = r.out.find("\"rtp\": ");
            ASSERT_NE(at, std::string::npos) << r.out;
            char want[32];
            std::snprintf(want, sizeof want, "%.1f %%", std::stod(r.out.substr(at + 7)) * 100.0);
            const std::string& said = dump.texts.at(lucky ? "Wild Mode Return" : "Return");
            EXPECT_NE(said.find(std::string(" returns ") + want), std::string::npos) << said << " / " << want;
            EXPECT_NE(said.find(" at " + stake + (c.lines == 1 ? " line." : " lines.")), std::string::npos) << said;
        }
        if (c.bet == 1 && c.lines == 20) {
            EXPECT_EQ(dump.texts.at("Return"),
                      "Over the long run this machine returns 77.0 % of the credits played at 1 \u00d7 20 lines.");
        }
        TearDown();
    }
}

namespace {

// Answers the outcome step's draws: the streak length at one end of its range, the chance
// draw 0…999 with a given value, every other draw with its lowest value.
class StreakDraws : public Machine::DrawSource {
public:
    StreakDraws(int chanceDraw, bool longest) : _chanceDraw(chanceDraw), _longest(longest) {}
    int Draw(int a, int b) override {
        if (a == 0 && b == 1000) return _chanceDraw;
        if (a == Machine::LUCKY_SPINS_MIN) return _longest ? b - 1 : a;
        return a;
    }

private:
    int _chanceDraw;
    bool _longest;
};

// The spins of the second mode that one outcome step at this balance starts: 0 for none.
int ModeSpinsStarted(int64_t credit, int bet, int chanceDraw, bool longest = false) {
    Machine m;
    m.SetBet(bet);
    m.SetLinesPlayed(20);
    m.SetCredit(credit);
    StreakDraws draws(chanceDraw, longest);
    m.SetDrawSource(&draws);
    m.DrawOutcome(1, 0);
    return m.luckyTimer() > 0 ? m.luckyTimer() + 1 : 0;  // this spin is its first
}

}  // namespace

TEST_F(PaytableTest, TheSecondModeIsNamedByWhatItIsAndSaysExactlyWhenTheMachinePlaysIt) {
    const PaytableDump dump = Open(9, 1);
    const std::string said = dump.texts.at("Wild Mode Return");
    EXPECT_EQ(said.find("lucky"), std::string::npos) << said;
    EXPECT_EQ(said.find("streak"), std::string::npos) << said;
    std::smatch m;
    const std::regex form(
        "In WILD MODE, with fewer wilds drawn again, it returns [0-9.]+ % at 9 \u00d7 1 line\\. It runs (\\d+) to "
        "(\\d+) spins, started by a spin that leaves less than (\\d+) \u00d7 the bet per line, or by chance: in "
        "(\\d+) of 1000 spins under ([0-9,]+) credits, (\\d+) under ([0-9,]+), else (\\d+)\\.");
    ASSERT_TRUE(std::regex_match(said, m, form)) << said;
    const int shortest = std::stoi(m[1]), longest = std::stoi(m[2]), bets = std::stoi(m[3]);
    const int chances[] = {std::stoi(m[4]), std::stoi(m[6]), std::stoi(m[8])};
    const int64_t low = Ungroup(m[5].str()), mid = Ungroup(m[7].str());
    const int never = 999;  // a chance draw that starts nothing

    // The more wilds: that mode keeps a wild stop where the normal one draws it again.
    EXPECT_GT(Machine::LUCKY_THRESHOLD, Machine::NORMAL_THRESHOLD);
    // A balance below the stated bets per line starts it at once, for the stated spins.
    const int bet = 3;
    EXPECT_EQ(ModeSpinsStarted(bets * bet - 1, bet, never), shortest);
    EXPECT_EQ(ModeSpinsStarted(bets * bet - 1, bet, never, true), longest);
    EXPECT_EQ(ModeSpinsStarted(bets * bet, bet, never), 0);
    // Else by the stated chance in 1000 for each balance.
    const int64_t balances[] = {low - 1, mid - 1, mid};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("balance " + std::to_string(balances[i]));
        EXPECT_EQ(ModeSpinsStarted(balances[i], bet, chances[i] - 1), shortest);
        EXPECT_EQ(ModeSpinsStarted(balances[i], bet, chances[i]), 0);
    }
}

TEST_F(PaytableTest, PaylinesInPlayAreMarkedAndDrawnFromThePaylineTable) {
    Open(2, 7);
    for (int n = 1; n <= Machine::PAYLINE_COUNT; ++n) {
        SCOPED_TRACE("line " + std::to_string(n));
        auto* diagram = Find("Payline " + std::to_string(n));
        ASSERT_NE(diagram, nullptr);
        const bool inPlay = n <= 7;
        EXPECT_EQ(diagram->image->color.a, inPlay ? 1.0f : 0.35f);
        // One lit cell per reel, at the row of the payline table (upper row on top).
        int lit = 0;
        for (const auto& cell : diagram->children()) {
            if (cell->name() != "Line Cell") continue;
            ++lit;
            const int reel = int(std::lround((cell->position.x + 14) / 14));
            const int row = int(std::lround((cell->position.y + 14) / 14));
            EXPECT_EQ(Machine::PAYLINE[size_t(n - 1)][size_t(reel)], row);
        }
        EXPECT_EQ(lit, 3);
        EXPECT_EQ(diagram->FindPath("Number")->label->text, std::to_string(n));
    }
    EXPECT_EQ(Text("Paylines Title"), "PAYLINES \u00b7 7 IN PLAY");
}

TEST_F(PaytableTest, TheBoardOpensItDrawingNothingAndTheCloseButtonClosesIt) {
    StartGame(3);
    auto* area = Find(paytable::AREA);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->image->color.a, 0.0f) << "the tap area draws nothing";
    // It lies over the information board, above the reels and below the settings button.
    const engine::Vec2 board = Find("Machine")->WorldPosition() + engine::Vec2{0, 145};
    EXPECT_EQ(engine::Input::ButtonAt(*host->root(), board), area);
    EXPECT_NE(engine::Input::ButtonAt(*host->root(), Find("Spin Button")->WorldPosition()), area);
    EXPECT_NE(engine::Input::ButtonAt(*host->root(), Find("Reel_1")->WorldPosition()), area);

    // A player's tap at the board's place opens it on the cover view.
    engine::Input input;
    input.PointerDown(*host->root(), board + engine::Vec2{250, 80});
    input.PointerUp(*host->root(), board + engine::Vec2{250, 80});
    host->Step();
    auto* overlay = Find(paytable::OVERLAY);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->parent(), Find("CoverView"));
    // The overlay takes the taps: the spin button beneath cannot be pressed.
    EXPECT_EQ(engine::Input::ButtonAt(*host->root(), Find("Spin Button")->WorldPosition()), nullptr);
    // The board's area lies under it too; a second opening by a caller that does not look
    // makes no second pay table.
    EXPECT_FALSE(Tap(paytable::AREA));
    game->ShowPaytable();
    EXPECT_EQ(Find("CoverView")->children().size(), 1u);

    EXPECT_TRUE(Tap(paytable::CLOSE));
    host->Step();
    EXPECT_EQ(Find(paytable::OVERLAY), nullptr);
    EXPECT_TRUE(Find("CoverView")->children().empty());
}

// Spins a seeded session and checks, at every frame, that the stored biggest win is the biggest
// settled so far: it is written in the frame of the settlement. The pay table then shows the
// stored figures.
TEST_F(PaytableTest, PlayersFiguresComeFromTheSettlement) {
    StartGame(11, [] { SecurityPlayerPrefs::SetInt(keys::SCATTER_COUNT, 1); });
    int biggest = 0, settled = 0, wonTypes = 0;
    for (int spin = 0; spin < 25; ++spin) {
        if (Find("Start Button")) Tap("Start Button");
        if (!game->IsSpinning() && game->machine().freeTotal() == 0) Tap("Spin Button");
        const bool ok = RunUntil([&] {
            const int stored = SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0);
            if (stored != settled) {
                settled = stored;
                biggest = std::max(biggest, game->machine().win());
                for (int i = 0; i < game->machine().linesPlayed(); ++i)
                    if (game->machine().winType()[size_t(i)] >= 1 && game->machine().winType()[size_t(i)] <= 9)
                        wonTypes |= 1 << game->machine().winType()[size_t(i)];
                EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::BIG_WIN, -1), biggest == 0 ? -1 : biggest) << "spin " << stored;
                EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::WON_TYPES, -1), wonTypes == 0 ? -1 : wonTypes);
            }
            return !game->IsSpinning();
        });
        ASSERT_TRUE(ok);
    }
    ASSERT_GT(biggest, 0);
    ASSERT_TRUE(RunUntil([&] { return !game->IsSpinning() && !Find("AlertBG"); }, 120));
    ASSERT_TRUE(Tap(paytable::AREA));
    int count = 0;
    for (int type = 1; type <= 9; ++type) count += (wonTypes >> type) & 1;
    EXPECT_EQ(Text("Spins Played"), Utilities::GroupDigits(settled));
    EXPECT_EQ(Text("Total Won"), Utilities::GroupDigits(SecurityPlayerPrefs::GetLong(keys::WIN_ALL, -1)));
    EXPECT_EQ(Text("Biggest Win"), Utilities::GroupDigits(biggest));
    EXPECT_EQ(Text("Free Game Series"), Utilities::GroupDigits(SecurityPlayerPrefs::GetInt(keys::FREE_SERIES, 0)));
    EXPECT_EQ(Text("Achievements Won"), std::to_string(count) + " OF 9");
}

// On a phone whose banner is tall, the pay table still stands whole between the banner and
// the top of the safe area.
TEST(PaytableOnAPhone, FitsAboveTheBanner) {
    platform::MemorySettingsStore store;
    SecurityPlayerPrefs::SetStore(&store);
    struct Phone { float w, h, dpi; };
    for (const Phone p : {Phone{640, 1136, 0}, Phone{1080, 1920, 640}, Phone{1440, 3200, 560}}) {
        SCOPED_TRACE(std::to_string(int(p.w)) + "x" + std::to_string(int(p.h)));
        ScreenInfo screen;
        screen.width = screen.safeWidth = p.w;
        screen.height = screen.safeHeight = p.h;
        screen.dpi = p.dpi;
        GameHost host(1, *platform::ParseIsoUtc("2026-12-23T09:00:00Z"), screen);
        host.Start();
        ASSERT_TRUE(engine::Input::Tap(*host.root(), paytable::AREA));
        auto* panel = host.root()->Find(paytable::PANEL);
        ASSERT_NE(panel, nullptr);
        const ScreenMetrics& m = host.metrics();
        const float half = panel->image->size.y / 2 * panel->WorldScale().y;
        EXPECT_LE(panel->WorldPosition().y + half, m.SAFE_POSITION.y + m.SAFE_SIZE.y / 2 + 0.01f);
        EXPECT_GE(panel->WorldPosition().y - half, m.SAFE_POSITION.y - m.SAFE_SIZE.y / 2 + m.BANNER_HEIGHT - 0.01f);
        EXPECT_LE(panel->image->size.x / 2 * panel->WorldScale().x, m.SAFE_SIZE.x / 2);
    }
    SecurityPlayerPrefs::SetStore(nullptr);
}
