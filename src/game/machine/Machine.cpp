// The machine's rules: the outcome of a spin, the evaluation of its wins, and the state
// arithmetic of paying, settling and awarding free games.
#include "game/machine/Machine.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

using M = Machine;

// ---- pay table ---------------------------------------------------------------------

constexpr int THREE_TRIPLE_DIAMONDS = 1;  // the win type of the top award

// Flat pays of the two wild lines, and the top award of the last line.
constexpr int TRIPLE_DIAMOND_PAY = 1200;     // × bet, lines 1…19
constexpr int TOP_AWARD_PAY = 10000;         // × bet, line 20
constexpr int TOP_AWARD_AT_MAXBET = 100000;  // line 20 at the highest bet
constexpr int THREE_WILDS_PAY = 1000;        // × bet

// What one line pays for the symbols s0, s1, s2 it shows on reels 0, 1, 2.
struct LineResult {
    int type = 0;       // win type 0…12
    int payPerBet = 0;  // pay ÷ bet; the top award of line 20 is set apart
    M::Line marks{};    // per reel: 1 when that symbol is part of the win
};

constexpr int WildMultiplier(int s) {
    return s == M::TRIPLE_DIAMOND ? M::MULTIPLE1 : s == M::DOUBLE_DIAMOND ? M::MULTIPLE2 : 1;
}
constexpr bool IsWild(int s) { return s == M::TRIPLE_DIAMOND || s == M::DOUBLE_DIAMOND; }

// True when each of the three symbols is a wild or one of the given symbols.
constexpr bool AllIn(const M::Line& s, std::initializer_list<int> symbols) {
    for (int code : s) {
        if (IsWild(code)) continue;
        bool found = false;
        for (int allowed : symbols) found = found || code == allowed;
        if (!found) return false;
    }
    return true;
}

// The pay table: the tests are made in order and the first that holds decides.
constexpr LineResult ClassifyLine(int s0, int s1, int s2) {
    const M::Line s = {s0, s1, s2};
    const int m = WildMultiplier(s0) * WildMultiplier(s1) * WildMultiplier(s2);
    const M::Line all = {1, 1, 1};
    if (s0 == M::TRIPLE_DIAMOND && s1 == M::TRIPLE_DIAMOND && s2 == M::TRIPLE_DIAMOND)
        return {THREE_TRIPLE_DIAMONDS, TRIPLE_DIAMOND_PAY, all};
    if (AllIn(s, {})) return {2, THREE_WILDS_PAY, all};  // wilds only
    if (AllIn(s, {M::RED_SEVEN})) return {3, 100 * m, all};
    if (AllIn(s, {M::PURPLE_SEVEN})) return {4, 80 * m, all};
    if (AllIn(s, {M::RED_SEVEN, M::PURPLE_SEVEN})) return {5, 50 * m, all};
    if (AllIn(s, {M::TRIPLE_BAR})) return {6, 30 * m, all};
    if (AllIn(s, {M::DOUBLE_BAR})) return {7, 20 * m, all};
    if (AllIn(s, {M::SINGLE_BAR})) return {8, 10 * m, all};
    if (AllIn(s, {M::CHERRY})) return {9, 10 * m, all};
    if (AllIn(s, {M::TRIPLE_BAR, M::DOUBLE_BAR, M::SINGLE_BAR})) return {10, 5 * m, all};
    const int cherries = (s0 == M::CHERRY) + (s1 == M::CHERRY) + (s2 == M::CHERRY);
    if (cherries == 1 || cherries == 2) {
        M::Line marks{};
        for (int r = 0; r < 3; ++r) marks[size_t(r)] = (s[size_t(r)] == M::CHERRY || IsWild(s[size_t(r)])) ? 1 : 0;
        return {cherries == 2 ? 11 : 12, (cherries == 2 ? 5 : 2) * m, marks};
    }
    return {};
}

// The pay table looked up by the symbol triple, index 100·s0 + 10·s1 + s2. Built from
// ClassifyLine at compile time: it is that rule, not a second copy of it.
constexpr int SYMBOL_CODES = 10;
constexpr std::array<int, 3> PLACE = {SYMBOL_CODES * SYMBOL_CODES, SYMBOL_CODES, 1};
constexpr auto LINE_RESULTS = [] {
    std::array<LineResult, SYMBOL_CODES * SYMBOL_CODES * SYMBOL_CODES> table{};
    for (int a = 0; a < SYMBOL_CODES; ++a)
        for (int b = 0; b < SYMBOL_CODES; ++b)
            for (int c = 0; c < SYMBOL_CODES; ++c)
                table[size_t(a * PLACE[0] + b * PLACE[1] + c * PLACE[2])] = ClassifyLine(a, b, c);
    return table;
}();

static_assert(LINE_RESULTS[1 * 100 + 0 * 10 + 8].payPerBet == 6, "triple diamond, blank, cherry pays 6 × bet");
static_assert(LINE_RESULTS[8 * 100 + 8 * 10 + 1].type == 9, "two cherries and a wild are three cherries");

// The top award of line 20, which replaces that line's ordinary pay.
constexpr int TopAward(int bet) { return bet == M::MAXBET ? TOP_AWARD_AT_MAXBET : TOP_AWARD_PAY * bet; }

// ---- lucky streak ----------------------------------------------------------------

constexpr int STREAK_MIN = M::LUCKY_SPINS_MIN;  // R(7, 12): 7…11 lucky spins
constexpr int STREAK_END = M::LUCKY_SPINS_MAX + 1;

}  // namespace

Machine::LineWin Machine::EvaluateLine(const Line& symbols, int line, int bet) {
    const LineResult& r = LINE_RESULTS[size_t(symbols[0] * PLACE[0] + symbols[1] * PLACE[1] + symbols[2] * PLACE[2])];
    const bool top = line == PAYLINE_COUNT && r.type == THREE_TRIPLE_DIAMONDS;
    return {r.type, top ? TopAward(bet) : r.payPerBet * bet, r.marks};
}

Machine::Machine(const machine::Random& random) : _random(random) {}

// ---- state ------------------------------------------------------------------------------

void Machine::SetBet(int bet) { _bet = std::clamp(bet, 1, BET_LIMIT); }

void Machine::SetLinesPlayed(int lines) { _payline = std::clamp(lines, 1, PAYLINE_COUNT); }

void Machine::SetFreeGames(int left, int total) {
    _freeTotal = std::clamp(total, 0, MAX_FREE_GAMES);
    _freeLeft = std::clamp(left, 0, _freeTotal);
}

void Machine::SetPlayCount(int count) { _playCount = std::max(count, 0); }

void Machine::SetReelIndex(const Stops& stops) {
    for (int r = 0; r < REEL_COUNT; ++r) _reelIndex[size_t(r)] = std::clamp(stops[size_t(r)], 0, REEL_LENGTH - 1);
}

// ---- win evaluation ------------------------------------------------------------------

void Machine::GetItems() {
    for (int i = 0; i < REEL_COUNT; ++i) _reelItem[size_t(i)] = InView(REEL[size_t(i)], _reelIndex[size_t(i)]);
}

void Machine::GetWin() {
    // Each symbol in view, already at its place in the triple's table index.
    std::array<std::array<int, ROW_COUNT>, REEL_COUNT> digit;
    for (int r = 0; r < REEL_COUNT; ++r)
        for (int row = 0; row < ROW_COUNT; ++row) digit[size_t(r)][size_t(row)] = _reelItem[size_t(r)][size_t(row)] * PLACE[size_t(r)];

    const int lines = std::min(_payline, PAYLINE_COUNT);
    const int bet = _bet;
    int linePays = 0;  // the sum of pay ÷ bet
    for (int i = 0; i < lines; ++i) {
        const Line& rows = PAYLINE[size_t(i)];
        const LineResult& line =
            LINE_RESULTS[size_t(digit[0][size_t(rows[0])] + digit[1][size_t(rows[1])] + digit[2][size_t(rows[2])])];
        _winPayline[size_t(i)] = line.payPerBet * bet;
        _winType[size_t(i)] = line.type;
        _winPosition[size_t(i)] = line.marks;
        linePays += line.payPerBet;
    }
    int win = linePays * bet;
    constexpr int last = PAYLINE_COUNT - 1;
    if (lines == PAYLINE_COUNT && _winType[last] == THREE_TRIPLE_DIAMONDS) {
        const int top = TopAward(bet);
        win += top - _winPayline[last];
        _winPayline[last] = top;
    }
    _win = win;
}

bool Machine::GetScatter() {
    _scatter = 0;
    Stops position = {-1, -1, -1};
    for (int r = 0; r < REEL_COUNT; ++r)
        for (int row = 0; row < ROW_COUNT; ++row)
            position[size_t(r)] = _reelItem[size_t(r)][size_t(row)] == SCATTER ? row : position[size_t(r)];
    if ((position[0] < 0) | (position[1] < 0) | (position[2] < 0)) return false;
    _scatterPosition = position;
    _scatter = 1;
    return true;
}

void Machine::EvaluateOutcome() {
    if (_evaluatedStops) {
        const EvaluatedStops& e = (*_evaluatedStops)[_freeTotal > 0][size_t(StopTriple())];
        _win = e.win;
        _scatter = e.scatter;
        return;
    }
    GetItems();
    GetWin();
    GetScatter();
    if (_freeTotal > 0 || _scatter > 0) _win *= 2;
}

// ---- outcome step -----------------------------------------------------------------------

template <class Draws>
int Machine::LuckyThreshold(Draws& draw) {
    if (_luckyTimer > 0) {
        --_luckyTimer;
        return LUCKY_THRESHOLD;
    }
    // _credit is the balance after this spin has been paid.
    if (_credit < LUCKY_BETS * int64_t(_bet)) {
        _luckyTimer = draw(STREAK_MIN, STREAK_END);
    } else {
        const int chance = LUCKY_CHANCES[_credit < LUCKY_LOW_BALANCE ? 0 : _credit < LUCKY_MID_BALANCE ? 1 : 2];  // in 1000
        if (draw(0, 1000) < chance) _luckyTimer = draw(STREAK_MIN, STREAK_END);
    }
    if (_luckyTimer > 0) {
        --_luckyTimer;
        return LUCKY_THRESHOLD;
    }
    return NORMAL_THRESHOLD;
}

void Machine::DrawOutcome(int scatterCount, int playCount) {
    // The step draws from the draw source when one is set, else from the machine's
    // generator, copied here so that it stays in registers while drawing and written back at
    // the end.
    machine::Random random = _random;
    DrawSource* const source = _drawSource;
    auto draw = [&](int a, int b) { return source ? source->Draw(a, b) : random.R(a, b); };

    // the lucky threshold
    const int threshold = _heldThreshold != RULED_THRESHOLD ? _heldThreshold : LuckyThreshold(draw);

    // the stops
    for (int r = 0; r < REEL_COUNT; ++r) _reelIndex[size_t(r)] = draw(0, REEL_LENGTH);

    // the wild re-draw: the chance is drawn for every reel
    for (int r = 0; r < REEL_COUNT; ++r) {
        const int chance = draw(0, 100);
        if ((chance > threshold) & IsWildStop(_reelIndex[size_t(r)])) _reelIndex[size_t(r)] = draw(0, REEL_LENGTH);
    }

    // the first scatter for new players
    if (scatterCount == 0 && playCount >= FIRST_SCATTER_PLAYS) {
        if (draw(0, 100) < playCount)
            for (int r = 0; r < REEL_COUNT; ++r) _reelIndex[size_t(r)] = draw(-1, 2) + SCATTER_STOP[size_t(r)];
    }

    // evaluated and doubled
    EvaluateOutcome();

    // the win cap: drawn once more, every wild stop re-drawn; the second outcome stands
    _winCapRedrawn = OverWinCap();
    if (_winCapRedrawn) {
        for (int r = 0; r < REEL_COUNT; ++r) _reelIndex[size_t(r)] = draw(0, REEL_LENGTH);
        for (int r = 0; r < REEL_COUNT; ++r)
            if (IsWildStop(_reelIndex[size_t(r)])) _reelIndex[size_t(r)] = draw(0, REEL_LENGTH);
        EvaluateOutcome();
    }

    // a free game's win joins the series' winnings
    if (_freeTotal > 0) _freeWin += _win;
    _random = random;
}

// ---- state arithmetic of a spin -------------------------------------------------------------

Machine::FreeGames Machine::FreeGamesAfterAward() const {
    const int total = std::min(_freeTotal + FREE_GAMES_PER_AWARD, MAX_FREE_GAMES);
    return {_freeLeft + (total - _freeTotal), total};
}

int Machine::AwardFreeGames() {
    const FreeGames after = FreeGamesAfterAward();
    const int added = after.total - _freeTotal;
    _freeLeft = after.left;
    _freeTotal = after.total;
    return added;
}
