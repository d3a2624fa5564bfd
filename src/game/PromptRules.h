#pragma once
// When the game offers the review prompt and looks for the cross-promotion by itself: the
// chances, and where each is drawn from the game's one generator. A chance is drawn only where
// its rule draws it, so every later draw of the game (reels, sounds, coins) keeps its place in
// the sequence of a seed.
#include "game/machine/Machine.h"
#include "game/machine/Random.h"

// The review prompt: never for a player who agreed to review this version or who has started
// PLAYS spins or fewer; otherwise by chance at three moments.
struct ReviewPromptRule {
    static constexpr int PLAYS = 50;
    static constexpr int AFTER_WIN_CHANCE = 5;        // in 100, after a spin that won its total bet
    static constexpr int SETTINGS_CHANCE = 10;        // in 100, as the settings popup closes
    static constexpr int FREE_CREDITS_CHANCE = 5;     // in 100, as the free-credits popup closes

    // At the end of a paid spin (no free games follow): drawn only after a win of the total
    // bet or more, for a player who has not reviewed.
    static bool AfterSpin(machine::Random& random, const Machine& machine, bool reviewed) {
        return machine.win() >= machine.TotalBet() && !reviewed && random.R(0, 100) < AFTER_WIN_CHANCE &&
               machine.playCount() > PLAYS;
    }
    // As the settings popup closes: drawn for a player who has not reviewed.
    static bool SettingsClosed(machine::Random& random, const Machine& machine, bool reviewed) {
        return !reviewed && random.R(0, 100) < SETTINGS_CHANCE && machine.playCount() > PLAYS;
    }
    // As the free-credits popup closes: drawn every time, first.
    static bool FreeCreditsClosed(machine::Random& random, const Machine& machine, bool reviewed) {
        return random.R(0, 100) < FREE_CREDITS_CHANCE && !reviewed && machine.playCount() > PLAYS;
    }
};

// The cross-promotion banner is looked for by itself once more than OPENS starts are counted:
// at every start from the seventh on, and, from the sixth on, by chance as the free-credits
// popup closes without a review prompt.
struct PromotionBannerRule {
    static constexpr int OPENS = 5;
    static constexpr int FREE_CREDITS_CHANCE = 30;  // in 100

    // At the start, with the starts counted before it ("OpenCount" before this one's).
    static bool AtStart(int openCount) { return openCount > OPENS; }
    // As the free-credits popup closes without a review prompt, with the starts counted so far
    // (this one's included): drawn only once more than OPENS are.
    static bool FreeCreditsClosed(machine::Random& random, int openCount) {
        return openCount > OPENS && random.R(0, 100) < FREE_CREDITS_CHANCE;
    }
};
