#pragma once
// The slot machine itself: its reel strips and paylines, the player's balance, bet and lines,
// the free games, and the rules that draw, evaluate, pay and settle a spin and award free
// games. It knows nothing of screens, sound, the store or the services: the game (Game) plays
// one, the pay table and the math tool measure one.
#include <array>
#include <cstddef>
#include <cstdint>

#include "game/machine/Random.h"

class Machine {
public:
    // ---- figures of the machine -------------------------------------------------------
    static constexpr int64_t CREDITS = 1000;  // credits of a new player
    static constexpr int REEL_COUNT = 3;
    static constexpr int MULTIPLE1 = 3;  // pay multiplier of the triple diamond
    static constexpr int MULTIPLE2 = 2;  // pay multiplier of the double diamond
    static constexpr int MAXBET = 9;

    // Ranges in which none of the machine's arithmetic can overflow; play never reaches their
    // ends. Values beyond them (a damaged or edited save) are brought inside.
    static constexpr int64_t CREDIT_LIMIT = INT64_MAX / 4;  // the balance and the total of all wins
    // A bet per line up to this keeps the win of a whole series of top wins within an int;
    // bets above MAXBET that a save holds are kept and wrap at the next press.
    static constexpr int BET_LIMIT = 100;

    static constexpr int REEL_LENGTH = 22;
    static constexpr int ROW_COUNT = 3;  // rows in view: 0 lower, 1 centre, 2 upper
    static constexpr int PAYLINE_COUNT = 20;
    static constexpr int WIN_TYPES = 13;  // win types 0 (no win) … 12
    static constexpr int FREE_GAMES_PER_AWARD = 12;
    static constexpr int MAX_FREE_GAMES = 100;
    // Stops 13…17 bring a wild (triple diamond at 14, double diamond at 16) into view.
    static constexpr int WILD_STOP_FIRST = 13;
    static constexpr int WILD_STOP_LAST = 17;

    // Symbol codes.
    enum Symbol : int {
        BLANK = 0, TRIPLE_DIAMOND = 1, DOUBLE_DIAMOND = 2, RED_SEVEN = 3, PURPLE_SEVEN = 4,
        TRIPLE_BAR = 5, DOUBLE_BAR = 6, SINGLE_BAR = 7, CHERRY = 8, SCATTER = 9
    };
    static constexpr int SYMBOL_COUNT = 10;
    // What each symbol code is called when the game says what the reels show.
    static constexpr std::array<const char*, SYMBOL_COUNT> SYMBOL_NAME = {
        "blank", "triple diamond", "double diamond", "red seven", "purple seven",
        "triple bar", "double bar", "single bar", "cherry", "scatter"};
    // The name of a symbol code; "unknown" for a code no strip holds.
    static constexpr const char* SymbolName(int code) {
        return code >= 0 && code < SYMBOL_COUNT ? SYMBOL_NAME[std::size_t(code)] : "unknown";
    }

    using Strip = std::array<int, REEL_LENGTH>;
    using Stops = std::array<int, REEL_COUNT>;     // one strip index per reel
    using Column = std::array<int, ROW_COUNT>;     // one reel's symbols in view, by row code
    using Window = std::array<Column, REEL_COUNT>;  // every symbol in view: [reel][row code]
    using Line = std::array<int, REEL_COUNT>;      // per reel: a row code, a symbol or a mark
    template <class T>
    using PerLine = std::array<T, PAYLINE_COUNT>;

    // The reel strips, reel 0 the left one.
    static constexpr std::array<Strip, REEL_COUNT> REEL = {{
        {7, 0, 9, 0, 5, 0, 4, 0, 7, 0, 8, 0, 6, 0, 1, 0, 2, 0, 3, 0, 7, 0},
        {3, 0, 6, 0, 9, 0, 5, 0, 5, 0, 8, 0, 4, 0, 1, 0, 2, 0, 7, 0, 5, 0},
        {7, 0, 4, 0, 9, 0, 5, 0, 6, 0, 3, 0, 7, 0, 1, 0, 2, 0, 8, 0, 7, 0},
    }};
    // Row codes per reel of lines 1…20.
    static constexpr PerLine<Line> PAYLINE = {{
        {1, 1, 1}, {2, 2, 2}, {0, 0, 0}, {2, 1, 0}, {0, 1, 2}, {0, 1, 0}, {1, 0, 1},
        {1, 2, 1}, {2, 1, 2}, {2, 1, 1}, {0, 1, 1}, {1, 2, 2}, {1, 0, 0}, {2, 2, 1},
        {0, 0, 1}, {1, 1, 2}, {1, 1, 0}, {2, 0, 2}, {0, 2, 0}, {2, 2, 0},
    }};

    // ---- the wild mode (a lucky streak) and the first scatter ---------------------------
    static constexpr int NORMAL_THRESHOLD = 35;  // wild re-draw when a draw 0…99 exceeds it
    static constexpr int LUCKY_THRESHOLD = 65;   // the same during a lucky streak
    // A lucky streak is the machine's wild mode: fewer wild stops are drawn again. It lasts
    // LUCKY_SPINS_MIN … LUCKY_SPINS_MAX spins and starts at once when the balance after paying a
    // spin is below LUCKY_BETS × the bet per line, else at random, LUCKY_CHANCES in 1000 spins
    // below LUCKY_LOW_BALANCE, below LUCKY_MID_BALANCE and from there on.
    static constexpr int LUCKY_SPINS_MIN = 7, LUCKY_SPINS_MAX = 11;
    static constexpr int LUCKY_BETS = 10;
    static constexpr int64_t LUCKY_LOW_BALANCE = 1000, LUCKY_MID_BALANCE = 5000;
    static constexpr std::array<int, 3> LUCKY_CHANCES = {5, 4, 3};
    // A new player who has never had free games is shown the scatters, from this many settled
    // spins on, with a chance of the settled spins in 100.
    static constexpr int FIRST_SCATTER_PLAYS = 13;
    // Strip index of the scatter on each reel; the first-scatter rule stops within one of it.
    static constexpr Stops SCATTER_STOP = {2, 4, 4};

    static constexpr bool IsWildStop(int stop) { return stop >= WILD_STOP_FIRST && stop <= WILD_STOP_LAST; }
    // What a strip shows around a stop: the entry before it (lower row), the stop (centre
    // row) and the entry after it (upper row), around the strip's ends.
    static constexpr Column InView(const Strip& strip, int stop) {
        const int n = int(strip.size());
        const int below = stop == 0 ? n - 1 : stop - 1;  // (n + stop − 1) mod n
        const int above = stop == n - 1 ? 0 : stop + 1;  // (stop + 1) mod n
        return {strip[std::size_t(below)], strip[std::size_t(stop)], strip[std::size_t(above)]};
    }

    // What one line pays for the symbols it shows on reels 0, 1, 2: the line number (1…20)
    // matters for the top award of line 20.
    struct LineWin {
        int type = 0;  // win type 0…12
        int pay = 0;   // in credits
        Line marks{};  // per reel: 1 when that reel's symbol is part of the win
    };
    static LineWin EvaluateLine(const Line& symbols, int line, int bet);

    // ---- life ------------------------------------------------------------------------
    // A new player's machine, the reels at their first stops, drawing from random.
    explicit Machine(const machine::Random& random = machine::Random());

    // R(a, b): uniform integer a <= R < b from the machine's generator, which the game's other
    // draws (reel delays, sounds, the review prompt, the coins) share, in one sequence.
    int R(int a, int b) { return _random.R(a, b); }
    machine::Random& random() { return _random; }
    const machine::Random& random() const { return _random; }

    // ---- state -------------------------------------------------------------------------
    int64_t credit() const { return _credit; }
    int bet() const { return _bet; }
    int linesPlayed() const { return _payline; }
    int64_t TotalBet() const { return int64_t(_bet) * _payline; }
    int playCount() const { return _playCount; }  // spins started
    // Free games: awarded in the running series (0: none), still to play, and the series' winnings.
    int freeTotal() const { return _freeTotal; }
    int freeLeft() const { return _freeLeft; }
    int freeWin() const { return _freeWin; }
    bool InFreeGames() const { return _freeTotal > 0; }
    int luckyTimer() const { return _luckyTimer; }  // spins left in a lucky streak

    // Each value is brought into its range: a balance of 0…CREDIT_LIMIT, a bet of 1…BET_LIMIT,
    // 1…20 lines, a series of 0…100 games with 0…that many left, a count from 0, stops of the strips.
    void SetCredit(int64_t credit) { _credit = credit < 0 ? 0 : credit > CREDIT_LIMIT ? CREDIT_LIMIT : credit; }
    void AddCredits(int64_t credits);  // a gift or a reward; never beyond CREDIT_LIMIT
    void SetBet(int bet);
    void SetLinesPlayed(int lines);
    void SetFreeGames(int left, int total);
    void SetPlayCount(int count);
    void SetFreeWin(int freeWin) { _freeWin = freeWin; }
    void SetReelIndex(const Stops& stops);
    // The bet and lines buttons: one more, back to 1 after the highest.
    void NextBet() { _bet = (_bet % MAXBET) + 1; }
    void NextLinesPlayed() { _payline = (_payline % PAYLINE_COUNT) + 1; }

    // ---- the last spin ---------------------------------------------------------------------
    const Stops& reelIndex() const { return _reelIndex; }
    const Window& reelItem() const { return _reelItem; }
    int win() const { return _win; }      // after any doubling
    int scatter() const { return _scatter; }  // 1 when three scatters show
    const Stops& scatterPosition() const { return _scatterPosition; }  // row code per reel
    // Per line of PAYLINE; a spin rewrites only the lines in play.
    const PerLine<int>& winType() const { return _winType; }
    const PerLine<int>& winPayline() const { return _winPayline; }
    const PerLine<Line>& winPosition() const { return _winPosition; }
    // The first outcome's win was above the cap and the spin was drawn again.
    bool winCapRedrawn() const { return _winCapRedrawn; }
    // Symbols shown in the window as they are, without stops: what a line is evaluated on
    // before any spin, and what the tests place.
    void SetReelItems(const Window& items) { _reelItem = items; }

    // ---- a spin ----------------------------------------------------------------------------
    // A free game, or a balance that pays the total bet.
    bool CanPaySpin() const { return _freeTotal > 0 || _credit >= TotalBet(); }
    // Pays for the spin (nothing in a free game) and counts it: the winnings and games of an
    // ended series are cleared, the cost taken, the count advanced, _win and _scatter cleared.
    // False, and nothing changes, when CanPaySpin does not hold.
    bool PayForSpin();
    // The outcome step: the stops drawn under the machine's rules, evaluated, doubled, capped.
    // scatterCount and playCount are the awards and settled spins so far, which the
    // first-scatter rule reads.
    void DrawOutcome(int scatterCount, int playCount);
    // The settlement's arithmetic: the win is paid and a free game is used up.
    void SettleSpin();
    // After a spin that showed three scatters: 12 more free games, at most 100 in a series.
    // Returns the number of games added.
    int AwardFreeGames();
    struct FreeGames {
        int left = 0, total = 0;
    };
    // The free games as they stand once an award of the last spin's scatters is made.
    FreeGames FreeGamesAfterAward() const;
    // The series' end, after its last game: no series.
    void EndFreeGames() { _freeTotal = 0; }

    // The evaluation of the stops in _reelIndex: GetItems, GetWin and GetScatter, the win
    // doubled in a free game or when three scatters show.
    void EvaluateOutcome();
    void GetItems();   // _reelItem from _reelIndex
    void GetWin();     // the lines in play and _win from _reelItem
    bool GetScatter(); // _scatter and _scatterPosition from _reelItem; whether it was found
    // The win cap's test on the (doubled) _win: above five times the total bet.
    bool OverWinCap() const { return int64_t(_win) > 5 * TotalBet(); }

    // ---- for the math tool and the tests ---------------------------------------------------
    // Where the outcome step takes its draws from; null = the machine's generator. The game
    // itself never sets one, so its draws are exactly those of DrawOutcome.
    class DrawSource {
    public:
        virtual ~DrawSource() = default;
        virtual int Draw(int a, int b) = 0;  // a <= result < b
    };
    void SetDrawSource(DrawSource* source) { _drawSource = source; }
    // A lucky threshold held fixed (NORMAL_THRESHOLD or LUCKY_THRESHOLD); RULED_THRESHOLD: the
    // lucky-streak rule decides, as in the game.
    static constexpr int RULED_THRESHOLD = -1;
    void HoldThreshold(int threshold) { _heldThreshold = threshold; }

    // What EvaluateOutcome gives for every stop triple, worked out once through it for one bet
    // and line count (the math tool's table). While one is looked up, EvaluateOutcome takes
    // _win and _scatter from it and leaves _reelItem and the per-line results alone.
    struct EvaluatedStops {
        int win = 0;  // doubled as EvaluateOutcome doubles it
        int scatter = 0;
    };
    static constexpr int STOP_TRIPLES = REEL_LENGTH * REEL_LENGTH * REEL_LENGTH;
    using EvaluatedStopTable = std::array<std::array<EvaluatedStops, STOP_TRIPLES>, 2>;  // [free game][triple]
    void LookUpEvaluatedStops(const EvaluatedStopTable* table) { _evaluatedStops = table; }
    // The index of the stops in _reelIndex: (stop 0 · 22 + stop 1) · 22 + stop 2.
    int StopTriple() const { return (_reelIndex[0] * REEL_LENGTH + _reelIndex[1]) * REEL_LENGTH + _reelIndex[2]; }

private:
    template <class Draws>
    int LuckyThreshold(Draws& draw);

    machine::Random _random;

    int64_t _credit = CREDITS;
    int _bet = 3;
    int _payline = PAYLINE_COUNT;  // lines in play
    int _win = 0;
    int _scatter = 0;
    int _freeWin = 0;
    int _freeLeft = 0;
    int _freeTotal = 0;
    int _playCount = 0;
    int _luckyTimer = 0;
    Stops _reelIndex = SCATTER_STOP;  // a new player's first screen shows the scatter on every centre row
    Window _reelItem{};
    PerLine<Line> _winPosition{};
    PerLine<int> _winType{};
    PerLine<int> _winPayline{};
    Stops _scatterPosition{};
    bool _winCapRedrawn = false;

    DrawSource* _drawSource = nullptr;
    int _heldThreshold = RULED_THRESHOLD;
    const EvaluatedStopTable* _evaluatedStops = nullptr;
};

// The spin's arithmetic, in the header: the math tool runs it billions of times.

inline void Machine::AddCredits(int64_t credits) {
    // Compared, not added first: a sum beyond the limits could leave the 64-bit range.
    if (credits >= CREDIT_LIMIT - _credit) _credit = CREDIT_LIMIT;
    else if (credits <= -_credit) _credit = 0;
    else _credit += credits;
}

inline bool Machine::PayForSpin() {
    if (!CanPaySpin()) return false;
    if (_freeTotal == 0) {
        _freeWin = 0;
        _freeLeft = 0;
        _credit -= TotalBet();
    }
    if (_playCount < INT32_MAX) ++_playCount;
    _win = 0;
    _scatter = 0;
    return true;
}

inline void Machine::SettleSpin() {
    AddCredits(_win);
    if (_freeTotal > 0) _freeLeft = _freeLeft > 1 ? _freeLeft - 1 : 0;
}
