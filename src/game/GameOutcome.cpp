// The outcome of a spin and the evaluation of its wins, with the state arithmetic of a
// spin that the spin cycle and the math tool share.
#include <algorithm>
#include <array>
#include <initializer_list>

#include "game/Game.h"
#include "game/save/StoredKeys.h"
#include "game/save/SecurityPlayerPrefs.h"

namespace {

// ---- pay table ---------------------------------------------------------------------

constexpr int THREE_TRIPLE_DIAMONDS = 1;  // the win type of the top award

// Flat pays of the two wild lines, and the top award of the last line.
constexpr int TRIPLE_DIAMOND_PAY = 1200;       // × bet, lines 1…19
constexpr int TOP_AWARD_PAY = 10000;           // × bet, line 20
constexpr int TOP_AWARD_AT_MAXBET = 100000;    // line 20 at the highest bet
constexpr int THREE_WILDS_PAY = 1000;          // × bet

// What one line pays for the symbols s0, s1, s2 it shows on reels 0, 1, 2.
struct LineResult {
    int type = 0;                  // win type 0…12
    int payPerBet = 0;             // pay ÷ bet; the top award of line 20 is set apart
    std::array<int, 3> marks{};    // per reel: 1 when that symbol is part of the win
};

constexpr int WildMultiplier(int s) {
    return s == Game::TRIPLE_DIAMOND ? Game::MULTIPLE1 : s == Game::DOUBLE_DIAMOND ? Game::MULTIPLE2 : 1;
}
constexpr bool IsWild(int s) { return s == Game::TRIPLE_DIAMOND || s == Game::DOUBLE_DIAMOND; }

// True when each of the three symbols is a wild or one of the given symbols.
constexpr bool AllIn(const std::array<int, 3>& s, std::initializer_list<int> symbols) {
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
    const std::array<int, 3> s = {s0, s1, s2};
    const int m = WildMultiplier(s0) * WildMultiplier(s1) * WildMultiplier(s2);
    const std::array<int, 3> all = {1, 1, 1};
    using G = Game;
    if (s0 == G::TRIPLE_DIAMOND && s1 == G::TRIPLE_DIAMOND && s2 == G::TRIPLE_DIAMOND)
        return {THREE_TRIPLE_DIAMONDS, TRIPLE_DIAMOND_PAY, all};
    if (AllIn(s, {})) return {2, THREE_WILDS_PAY, all};  // wilds only
    if (AllIn(s, {G::RED_SEVEN})) return {3, 100 * m, all};
    if (AllIn(s, {G::PURPLE_SEVEN})) return {4, 80 * m, all};
    if (AllIn(s, {G::RED_SEVEN, G::PURPLE_SEVEN})) return {5, 50 * m, all};
    if (AllIn(s, {G::TRIPLE_BAR})) return {6, 30 * m, all};
    if (AllIn(s, {G::DOUBLE_BAR})) return {7, 20 * m, all};
    if (AllIn(s, {G::SINGLE_BAR})) return {8, 10 * m, all};
    if (AllIn(s, {G::CHERRY})) return {9, 10 * m, all};
    if (AllIn(s, {G::TRIPLE_BAR, G::DOUBLE_BAR, G::SINGLE_BAR})) return {10, 5 * m, all};
    const int cherries = (s0 == G::CHERRY) + (s1 == G::CHERRY) + (s2 == G::CHERRY);
    if (cherries == 1 || cherries == 2) {
        std::array<int, 3> marks{};
        for (int r = 0; r < 3; ++r) marks[r] = (s[r] == G::CHERRY || IsWild(s[r])) ? 1 : 0;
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
                table[a * PLACE[0] + b * PLACE[1] + c * PLACE[2]] = ClassifyLine(a, b, c);
    return table;
}();

static_assert(LINE_RESULTS[1 * 100 + 0 * 10 + 8].payPerBet == 6, "triple diamond, blank, cherry pays 6 × bet");
static_assert(LINE_RESULTS[8 * 100 + 8 * 10 + 1].type == 9, "two cherries and a wild are three cherries");

// ---- lucky streak ----------------------------------------------------------------

constexpr int STREAK_MIN = Game::LUCKY_SPINS_MIN;      // R(7, 12): 7…11 lucky spins
constexpr int STREAK_END = Game::LUCKY_SPINS_MAX + 1;
constexpr int64_t LOW_BALANCE = Game::LUCKY_LOW_BALANCE;
constexpr int64_t MID_BALANCE = Game::LUCKY_MID_BALANCE;

// ---- first scatter for new players -------------------------------------------------

constexpr int FIRST_SCATTER_PLAYS = 13;

}  // namespace

// ---- win evaluation ------------------------------------------------------------------

void Game::GetItems() {
    for (int i = 0; i < REEL_COUNT; ++i) {
        const auto& strip = REEL[i];
        const int n = int(strip.size());
        const int k = _reelIndex[i];
        const int below = k == 0 ? n - 1 : k - 1;  // (n + k − 1) mod n
        const int above = k == n - 1 ? 0 : k + 1;  // (k + 1) mod n
        _reelItem[i] = {strip[below], strip[k], strip[above]};
    }
}

void Game::GetWin() {
    // Each symbol in view, already at its place in the triple's table index.
    std::array<std::array<int, 3>, REEL_COUNT> digit;
    for (int r = 0; r < REEL_COUNT; ++r)
        for (int row = 0; row < 3; ++row) digit[r][row] = _reelItem[r][row] * PLACE[r];

    const int lines = std::min(_payline, PAYLINE_COUNT);
    const int bet = _bet;
    int linePays = 0;  // the sum of pay ÷ bet
    for (int i = 0; i < lines; ++i) {
        const auto& rows = PAYLINE[i];
        const LineResult& line = LINE_RESULTS[digit[0][rows[0]] + digit[1][rows[1]] + digit[2][rows[2]]];
        _winPayline[i] = line.payPerBet * bet;
        _winType[i] = line.type;
        _winPosition[i] = line.marks;
        linePays += line.payPerBet;
    }
    int win = linePays * bet;
    // The top award of line 20 replaces its ordinary pay.
    constexpr int last = PAYLINE_COUNT - 1;
    if (lines == PAYLINE_COUNT && _winType[last] == THREE_TRIPLE_DIAMONDS) {
        const int top = bet == MAXBET ? TOP_AWARD_AT_MAXBET : TOP_AWARD_PAY * bet;
        win += top - _winPayline[last];
        _winPayline[last] = top;
    }
    _win = win;
}

bool Game::GetScatter() {
    _scatter = 0;
    std::array<int, REEL_COUNT> position = {-1, -1, -1};
    for (int r = 0; r < REEL_COUNT; ++r)
        for (int row = 0; row < 3; ++row) position[r] = _reelItem[r][row] == SCATTER ? row : position[r];
    if ((position[0] < 0) | (position[1] < 0) | (position[2] < 0)) return false;
    _scatterPosition = position;
    _scatter = 1;
    return true;
}

// ---- outcome step -----------------------------------------------------------------------

void Game::RunOutcomeStep() {
    DrawOutcome(SecurityPlayerPrefs::GetInt(keys::SCATTER_COUNT, 0), SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0));
}

template <class Draws>
int Game::LuckyThreshold(Draws& draw) {
    if (_luckyTimer > 0) {
        --_luckyTimer;
        return LUCKY_THRESHOLD;
    }
    // _credit is the balance after this spin has been paid.
    if (_credit < LUCKY_BETS * int64_t(_bet)) {
        _luckyTimer = draw(STREAK_MIN, STREAK_END);
    } else {
        const int chance = LUCKY_CHANCES[_credit < LOW_BALANCE ? 0 : _credit < MID_BALANCE ? 1 : 2];  // in 1000
        if (draw(0, 1000) < chance) _luckyTimer = draw(STREAK_MIN, STREAK_END);
    }
    if (_luckyTimer > 0) {
        --_luckyTimer;
        return LUCKY_THRESHOLD;
    }
    return NORMAL_THRESHOLD;
}

void Game::EvaluateOutcome() {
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

void Game::DrawOutcome(int scatterCount, int playCount) {
    // The step draws from the draw source when one is set, else from the game's generator,
    // copied here so that it stays in registers while drawing and written back at the end.
    engine::Random random = _random;
    DrawSource* const source = _drawSource;
    auto draw = [&](int a, int b) { return source ? source->Draw(a, b) : random.R(a, b); };

    // 1. lucky threshold
    const int threshold = _forcedThreshold >= 0 ? _forcedThreshold : LuckyThreshold(draw);

    // 2. stops
    for (int r = 0; r < REEL_COUNT; ++r) _reelIndex[r] = draw(0, int(REEL[r].size()));

    // 3. wild re-draw: the chance is drawn for every reel
    for (int r = 0; r < REEL_COUNT; ++r) {
        const int chance = draw(0, 100);
        if ((chance > threshold) & IsWildStop(_reelIndex[r])) _reelIndex[r] = draw(0, int(REEL[r].size()));
    }

    // 4. first scatter for new players
    if (scatterCount == 0 && playCount >= FIRST_SCATTER_PLAYS) {
        if (draw(0, 100) < playCount)
            for (int r = 0; r < REEL_COUNT; ++r) _reelIndex[r] = draw(-1, 2) + SCATTER_STOP[r];
    }

    // 5–6. evaluate and double
    EvaluateOutcome();

    // 7. win cap: drawn once more, every wild stop re-drawn; the second outcome stands
    _winCapRedrawn = OverWinCap();
    if (_winCapRedrawn) {
        for (int r = 0; r < REEL_COUNT; ++r) _reelIndex[r] = draw(0, int(REEL[r].size()));
        for (int r = 0; r < REEL_COUNT; ++r)
            if (IsWildStop(_reelIndex[r])) _reelIndex[r] = draw(0, int(REEL[r].size()));
        EvaluateOutcome();
    }

    // 8. a free game's win joins the series' winnings
    if (_freeTotal > 0) _freeWin += _win;
    _random = random;
}

// ---- state arithmetic of a spin -------------------------------------------------------------

void Game::PayForSpin() {
    if (_freeTotal == 0) {
        _freeWin = 0;
        _freeLeft = 0;
        _credit -= TotalBet();
    }
    if (_playCount < INT32_MAX) ++_playCount;
    _win = 0;
    _scatter = 0;
}

void Game::SettleSpin() {
    _credit += _win;
    if (_freeTotal > 0) _freeLeft = std::max(_freeLeft - 1, 0);
}

int Game::AwardFreeGames() {
    const int total = std::min(_freeTotal + FREE_GAMES_PER_AWARD, MAX_FREE_GAMES);
    const int added = total - _freeTotal;
    _freeLeft += added;
    _freeTotal = total;
    return added;
}
