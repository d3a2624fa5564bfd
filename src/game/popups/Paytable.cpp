// The pay-table popup: what every combination pays at the current bet, the rules of the wilds
// and the scatter, the paylines, the machine's long-run return and the player's figures.
#include "game/popups/Paytable.h"

#include <algorithm>
#include <cstdio>

#include "game/ElementNames.h"
#include "game/Game.h"
#include "game/machine/Machine.h"
#include "game/machine/MathModel.h"
#include "game/Style.h"
#include "game/Utilities.h"
#include "game/popups/Popup.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/save/StoredKeys.h"
#include "game/widgets/UI.h"

using engine::Anchor;
using engine::Color;
using engine::Vec2;

namespace paytable {

// Each row holds a win type, a sample line of three symbol codes and its caption. No pay is
// stored: AddPays runs the sample through Machine::EvaluateLine, so the codes must evaluate to the
// combination the caption names. That is why ANY SEVENS uses 3, 4, 3, as three equal sevens would
// be a row of their own. Order matters too: the first six rows fill the left column, and row 0
// also supplies the top award.
const std::array<Combination, 12> kCombinations = {{
    {1, {1, 1, 1}, "THREE TRIPLE DIAMONDS"},
    {2, {2, 2, 2}, "ANY THREE WILDS"},
    {3, {3, 3, 3}, "RED SEVENS"},
    {4, {4, 4, 4}, "PURPLE SEVENS"},
    {5, {3, 4, 3}, "ANY SEVENS"},
    {6, {5, 5, 5}, "TRIPLE BARS"},
    {7, {6, 6, 6}, "DOUBLE BARS"},
    {8, {7, 7, 7}, "SINGLE BARS"},
    {9, {8, 8, 8}, "THREE CHERRIES"},
    {10, {5, 6, 7}, "ANY BARS"},
    {11, {8, 8, 0}, "TWO CHERRIES"},
    {12, {8, 0, 0}, "ONE CHERRY"},
}};

namespace {

// Only a count of 1 takes the singular: bet 5 on 20 lines reads "5 × 20 lines", on one line "5 × 1
// line".
std::string Stake(int bet, int lines) {
    return std::to_string(bet) + " \u00d7 " + std::to_string(lines) + (lines == 1 ? " line" : " lines");
}

// Takes a fraction, not a percentage: 0.9537 becomes "95.4 %". snprintf cuts the text at the
// buffer's end rather than writing past it.
std::string Percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", share * 100.0);
    return text;
}

}  // namespace

// The share must have been computed for the same bet and lines, since the sentence states them
// side by side and nothing here checks that they belong together.
std::string ReturnSentence(double share, int bet, int lines) {
    return "Over the long run this machine returns " + Percent(share) + " of the credits played at " +
           Stake(bet, lines) + ".";
}

// The limits and chances are read from Machine, so the text follows a change of those constants.
// The wording is fixed, however: "of 1000 spins" and the split into three balance ranges have to
// be edited by hand if the rule itself changes shape.
std::string WildModeSentence(double share, int bet, int lines) {
    using G = Machine;
    return "In WILD MODE, with fewer wilds drawn again, it returns " + Percent(share) + " at " + Stake(bet, lines) +
           ". It runs " + std::to_string(G::LUCKY_SPINS_MIN) + " to " + std::to_string(G::LUCKY_SPINS_MAX) +
           " spins, started by a spin that leaves less than " + std::to_string(G::LUCKY_BETS) +
           " \u00d7 the bet per line, or by chance: in " + std::to_string(G::LUCKY_CHANCES[0]) +
           " of 1000 spins under " + Utilities::GroupDigits(G::LUCKY_LOW_BALANCE) + " credits, " +
           std::to_string(G::LUCKY_CHANCES[1]) + " under " + Utilities::GroupDigits(G::LUCKY_MID_BALANCE) +
           ", else " + std::to_string(G::LUCKY_CHANCES[2]) + ".";
}

}  // namespace paytable

namespace {

// Tall enough for every text at 22 units or more: 12 CSS pixels on a phone 360 pixels wide.
constexpr Vec2 PANEL_SIZE{600, 1300};
constexpr int TEXT_SIZE = 22;
constexpr Color GOLD{1, 0.85f, 0.2f, 1};
constexpr Color ROW_BG{0, 0, 0, 0.35f};
constexpr Color CELL{0.1f, 0.05f, 0.2f, 1};
// A payline in play combines a GOLD frame, LIT_CELL and a white number; one not in play combines
// IDLE_FRAME, IDLE_CELL and DIM_TEXT. CELL marks the squares off the line in both.
constexpr Color LIT_CELL{1, 0.25f, 0.9f, 1};
constexpr Color IDLE_FRAME{0.55f, 0.55f, 0.65f, 0.35f};
constexpr Color IDLE_CELL{0.7f, 0.7f, 0.75f, 0.45f};
constexpr Color DIM_TEXT{1, 1, 1, 0.45f};

// Symbol pictures are 150 × 85; the pay table shows them at a third of that.
constexpr Vec2 SYMBOL_SIZE{50, 28.3f};

// Positions are relative to the parent's centre with y growing upwards, here and in the two
// helpers below. The returned element is the new label itself, not the parent.
engine::Element* AddLabel(engine::Element* parent, const std::string& name, const std::string& text, int size,
                          Color color, Vec2 box, Vec2 position, Anchor anchor = Anchor::MiddleCenter,
                          const char* font = style::COMMON_FONT) {
    auto label = UI::CreateLabel(name, font, text, size, color, box, anchor);
    label->label->outline = engine::Outline{style::TEXT_OUTLINE};
    return UI::Attach(label, parent, position);
}

// The empty picture name leaves a plain coloured rectangle. It is no raycast target, so it takes
// no taps.
engine::Element* AddRect(engine::Element* parent, const std::string& name, Vec2 size, Color color, Vec2 position) {
    auto rect = UI::CreateImage(name, "", size, color);
    rect->image->raycastTarget = false;
    return UI::Attach(rect, parent, position);
}

// The code becomes part of the picture's name, so every code used in kCombinations, the filler 0
// included, and the scatter's code need an Images/item_ picture.
engine::Element* AddSymbol(engine::Element* parent, const std::string& name, int code, Vec2 position) {
    auto symbol = UI::CreateImage(name, "Images/item_" + std::to_string(code), SYMBOL_SIZE, false);
    symbol->image->raycastTarget = false;
    return UI::Attach(symbol, parent, position);
}

// The twelve combinations in two columns, each with its symbols and pay at the current bet
// over its name.
void AddPays(engine::Element* panel, int bet) {
    for (size_t i = 0; i < paytable::kCombinations.size(); ++i) {
        const auto& c = paytable::kCombinations[i];
        // Index 7, for example, lands in the right column at y = 510 - 64 × 1 = 446. Rows are 60
        // high, which leaves a gap of 4. A thirteenth combination would get i % 6 = 0 and cover
        // the seventh, so more rows need a new layout.
        const float x = i < 6 ? -145.0f : 145.0f;
        const float y = 510.0f - 64.0f * float(i % 6);
        auto* row = AddRect(panel, "Pay " + std::to_string(c.winType), {280, 60}, ROW_BG, {x, y});
        // The pictures are 50 wide and centred at -110, -60 and -10, so they touch and end at 15,
        // just where the box for the amount begins.
        for (int r = 0; r < 3; ++r)
            AddSymbol(row, "Symbol " + std::to_string(r), c.symbols[size_t(r)], {-110.0f + 50.0f * float(r), 13});
        AddLabel(row, "Pay Name", c.name, TEXT_SIZE, style::WHITE, {272, 26}, {0, -16});
        const int pay = Machine::EvaluateLine(c.symbols, 1, bet).pay;
        AddLabel(row, "Pay Amount", Utilities::GroupDigits(pay), 30, GOLD, {120, 34}, {75, 13}, Anchor::MiddleRight,
                 style::NUMBER_FONT);
    }
    // The evaluation takes the line number as well, so the top award is worked out for the last
    // payline instead of being copied from the first row.
    const int top = Machine::EvaluateLine(paytable::kCombinations[0].symbols, Machine::PAYLINE_COUNT, bet).pay;
    AddLabel(panel, "Top Award",
             "THREE TRIPLE DIAMONDS ON LINE " + std::to_string(Machine::PAYLINE_COUNT) + " PAY " +
                 Utilities::GroupDigits(top),
             TEXT_SIZE, GOLD, {570, 30}, {0, 137});
}

void AddRules(engine::Element* panel) {
    using G = Machine;
    // The leading space suits "TRIPLE DIAMOND ×…"; inside the brackets substr(1) drops that one
    // byte and keeps the sign whole. The three products there are the possible pairs: two doubles,
    // one of each, two triples.
    const std::string x = " \u00d7";
    AddLabel(panel, "Wild Rules",
             "WILDS STAND IN FOR EVERY SYMBOL BUT THE SCATTER\nTRIPLE DIAMOND" + x + std::to_string(G::MULTIPLE1) +
                 " \u00b7 DOUBLE DIAMOND" + x + std::to_string(G::MULTIPLE2) + " \u00b7 TWO ON A LINE MULTIPLY (" +
                 x.substr(1) + std::to_string(G::MULTIPLE2 * G::MULTIPLE2) + ", " + x.substr(1) +
                 std::to_string(G::MULTIPLE1 * G::MULTIPLE2) + ", " + x.substr(1) +
                 std::to_string(G::MULTIPLE1 * G::MULTIPLE1) + ")\nCHERRIES PAY ON ANY REEL OF A LINE",
             TEXT_SIZE, style::WHITE, {580, 106}, {0, 68});
    AddSymbol(panel, "Scatter", G::SCATTER, {-265, -22});
    AddLabel(panel, "Scatter Rule",
             "THREE SCATTERS IN VIEW AWARD " + std::to_string(G::FREE_GAMES_PER_AWARD) +
                 " FREE GAMES\nEVERY WIN DOUBLED \u00b7 AT MOST " + std::to_string(G::MAX_FREE_GAMES) +
                 " IN A SERIES",
             TEXT_SIZE, style::WHITE, {520, 56}, {30, -22});
}

// The twenty paylines as 3 × 3 diagrams (upper row on top), the ones in play lit.
void AddPaylines(engine::Element* panel, int linesPlayed) {
    AddLabel(panel, "Paylines Title", "PAYLINES \u00b7 " + std::to_string(linesPlayed) + " IN PLAY", TEXT_SIZE,
             style::MAGENTA, {400, 28}, {0, -72});
    for (size_t n = 0; n < Machine::PAYLINE.size(); ++n) {
        // Lines are played from the first one up: with 5 lines, indexes 0 to 4 are lit, which
        // carry the numbers 1 to 5.
        const bool inPlay = int(n) < linesPlayed;
        // Ten diagrams to a row: index 13 gets x = -243 + 54 × 3 = -81 in the lower row.
        const float x = -243.0f + 54.0f * float(n % 10);
        const float y = n < 10 ? -118.0f : -198.0f;
        auto* diagram = AddRect(panel, "Payline " + std::to_string(n + 1), {46, 46}, inPlay ? GOLD : IDLE_FRAME,
                                {x, y});
        for (int reel = 0; reel < Machine::REEL_COUNT; ++reel)
            for (int row = 0; row < Machine::ROW_COUNT; ++row) {
                // A payline stores one row index per reel, so exactly one cell in each column is
                // on the line. Row 0 is drawn at the bottom, as y grows with the row.
                const bool onLine = Machine::PAYLINE[n][size_t(reel)] == row;
                const Color color = !onLine ? CELL : inPlay ? LIT_CELL : IDLE_CELL;
                AddRect(diagram, onLine ? "Line Cell" : "Cell", {12, 12}, color,
                        {-14.0f + 14.0f * float(reel), -14.0f + 14.0f * float(row)});
            }
        AddLabel(diagram, "Number", std::to_string(n + 1), TEXT_SIZE, inPlay ? style::WHITE : DIM_TEXT, {52, 26},
                 {0, -37});
    }
}

// The flag passed to LongRunReturn picks the wild re-draw rule: false for normal play, true for
// the wild mode. Both shares are for the bet and lines shown.
void AddReturn(engine::Element* panel, int bet, int lines) {
    AddLabel(panel, "Return", paytable::ReturnSentence(mathmodel::LongRunReturn(bet, lines, false), bet, lines),
             TEXT_SIZE, style::WHITE, {570, 56}, {0, -282});
    AddLabel(panel, "Wild Mode Return",
             paytable::WildModeSentence(mathmodel::LongRunReturn(bet, lines, true), bet, lines), TEXT_SIZE, GOLD,
             {570, 134}, {0, -380});
}

// Every value defaults to 0, so a player without stored figures sees zeros and "0 OF 9".
void AddFigures(engine::Element* panel) {
    int wonTypes = 0;
    const int mask = SecurityPlayerPrefs::GetInt(keys::WON_TYPES, 0);
    // Bit n of the mask stands for win type n. A mask of 10 (binary 1010) has bits 1 and 3 set and
    // counts 2. Bit 0 and the types from 10 up are left out.
    for (int type = 1; type <= 9; ++type) wonTypes += (mask >> type) & 1;
    // The integer stored under the same key serves as the default for the long value.
    const int64_t winAll = SecurityPlayerPrefs::GetLong(keys::WIN_ALL, SecurityPlayerPrefs::GetInt(keys::WIN_ALL, 0));
    struct Figure { const char* name; const char* caption; std::string value; };
    const Figure figures[] = {
        {"Spins Played", "SPINS PLAYED", Utilities::GroupDigits(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0))},
        {"Total Won", "TOTAL WON", Utilities::GroupDigits(winAll)},
        {"Biggest Win", "BIGGEST SINGLE WIN", Utilities::GroupDigits(SecurityPlayerPrefs::GetInt(keys::BIG_WIN, 0))},
        {"Free Game Series", "FREE-GAME SERIES PLAYED",
         Utilities::GroupDigits(SecurityPlayerPrefs::GetInt(keys::FREE_SERIES, 0))},
        {"Achievements Won", "ACHIEVEMENTS WON", std::to_string(wonTypes) + " OF 9"},
    };
    AddLabel(panel, "Figures Title", "YOUR PLAY", TEXT_SIZE, style::MAGENTA, {400, 28}, {0, -468});
    // Five rows 26 apart run from -496 to -600, and the last ends at -613, inside the panel's
    // lower edge at -650. Only one more would fit.
    float y = -496;
    for (const Figure& f : figures) {
        AddLabel(panel, std::string(f.name) + " Caption", f.caption, TEXT_SIZE, style::WHITE, {330, 26}, {-95, y},
                 Anchor::MiddleLeft);
        AddLabel(panel, f.name, f.value, TEXT_SIZE, GOLD, {200, 26}, {150, y}, Anchor::MiddleRight);
        y -= 26;
    }
}

}  // namespace

// Everything is built from the bet, lines and stored figures at the moment of opening; the texts
// are not refreshed while the popup stays open. The overlay's name doubles as the mark that it is
// open, and it is checked before the sound, so a repeated call is silent.
void Game::ShowPaytable() {
    auto* view = _views.coverView.Get();
    if (!view || view->Find(paytable::OVERLAY)) return;  // one pay table at a time
    PlaySound(_sounds.buttonSound, 0);
    auto popup = popups::Popup::Open(view, PopupFrame(), PANEL_SIZE, paytable::OVERLAY, paytable::PANEL);
    auto* panel = popup.panel();
    if (!panel) return;
    // The panel stands in the middle of the safe area above the banner; where a tall banner
    // leaves less than its height, it is drawn smaller.
    _layout.Place(panel, _metrics, [](engine::Element& e, const ScreenMetrics& m) {
        // The room is the smaller of the free height and the height the panel would have at full
        // safe width. With a safe area of 540 × 1200 and a banner of 100 that is min(1100, 1170) =
        // 1100, a scale of about 0.85.
        const float room = std::min(m.SAFE_SIZE.y - m.BANNER_HEIGHT, m.SAFE_SIZE.x * PANEL_SIZE.y / PANEL_SIZE.x);
        // The panel is never enlarged, and a room of zero or less keeps full size, since such a
        // scale would make it vanish or flip.
        e.scale = room > 0 && room < PANEL_SIZE.y ? Vec2{1, 1} * (room / PANEL_SIZE.y) : Vec2{1, 1};
    });
    AddLabel(panel, "Title", "PAY TABLE", 56, GOLD, {420, 70}, {0, 600}, Anchor::MiddleCenter, TITLE_FONT);
    const int bet = _machine.bet();
    AddLabel(panel, "Paytable Bet", "PAYS AT " + std::to_string(bet) + (bet == 1 ? " CREDIT" : " CREDITS") +
                                        " PER LINE",
             TEXT_SIZE, style::MAGENTA, {560, 30}, {0, 556});
    AddPays(panel, bet);
    AddRules(panel);
    AddPaylines(panel, _machine.linesPlayed());
    AddReturn(panel, bet, _machine.linesPlayed());
    AddFigures(panel);
    // The handler captures the popup by value because it runs after this function has returned and
    // the local one is gone.
    if (auto* close = popup.AddCloseButton(
            [this, popup] {
                PlaySound(_sounds.buttonSound, 0);
                popup.Close();
            },
            {PANEL_SIZE.x / 2 - 38, PANEL_SIZE.y / 2 - 38}))
        close->SetName(paytable::CLOSE);
}

// Call this once the background's other children are attached, because the area has to be the last
// of them. If the machine or the background is absent, no area is added.
void Game::AddPaytableArea() {
    auto* machine = _views.gameView ? _views.gameView->Find("Machine") : nullptr;
    auto* bg = _views.gameView ? _views.gameView->Find("BG") : nullptr;
    if (!machine || !bg) return;
    // An invisible button over the information board above the reels (568 × 178, its centre
    // 145 above the machine's), the last child of the background so that it lies over the
    // machine's lamps; it draws nothing.
    auto area = UI::CreateButton(paytable::AREA, "", {568, 178}, Color::Clear(), [this] { ShowPaytable(); });
    area->button->caption = "PAY TABLE";
    _layout.Place(UI::Attach(area, bg, {0, 0}), _metrics,
                  [](engine::Element& e, const ScreenMetrics& m) { PlaceOnBoard(e, m, {0, 145}); });
}
