// The chances of the review prompt and of the promotion banner: when each is drawn from the
// game's generator, and what it takes. Where a rule draws decides every later draw of a seed.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/PromptRules.h"

namespace {

// A machine whose last spin won `win` at bet 1 on 20 lines, with `playCount` spins started.
Machine AfterASpin(int win, int playCount) {
    Machine m;
    m.SetBet(1);
    m.SetLinesPlayed(20);
    m.SetPlayCount(playCount);
    // Reels at 14, 3, 8 win 60 at bet 1 on 20 lines, at 10, 3, 8 they win 14.
    m.SetReelIndex(win == 60 ? Machine::Stops{14, 3, 8} : Machine::Stops{10, 3, 8});
    m.EvaluateOutcome();
    EXPECT_EQ(m.win(), win);
    return m;
}

// Whether the rule drew from the generator, and what it answered for a given first draw.
struct Drawn {
    bool drew;
    bool offered;
};
Drawn RunOnce(const std::function<bool(machine::Random&)>& rule, uint64_t seed) {
    machine::Random random(seed), untouched(seed);
    const bool offered = rule(random);
    return {random.Next() != untouched.Next(), offered};
}

// A seed whose first R(0, 100) is `below` the chance or not.
uint64_t SeedFirstDrawing(bool below, int chance) {
    for (uint64_t seed = 1;; ++seed) {
        machine::Random r(seed);
        if ((r.R(0, 100) < chance) == below) return seed;
    }
}

}  // namespace

TEST(ReviewPromptRule, EachMomentDrawsWhereItsRuleSaysAndTakesMoreThanFiftySpins) {
    using R = ReviewPromptRule;
    struct Case {
        const char* what;
        std::function<bool(machine::Random&, const Machine&, bool)> rule;
        int chance;
        int win;           // of the last spin, at a total bet of 20
        bool reviewed;
        int playCount;
        bool drew, offered;  // with a first draw below the chance
    };
    const std::vector<Case> cases = {
        {"after a spin that won its total bet", R::AfterSpin, 5, 60, false, 51, true, true},
        {"after a spin of 50 spins", R::AfterSpin, 5, 60, false, 50, true, false},
        {"after a spin that won less than its total bet: not drawn", R::AfterSpin, 5, 14, false, 51, false, false},
        {"after a spin, reviewed: not drawn", R::AfterSpin, 5, 60, true, 51, false, false},
        {"settings closed", R::SettingsClosed, 10, 14, false, 51, true, true},
        {"settings closed at 50 spins", R::SettingsClosed, 10, 14, false, 50, true, false},
        {"settings closed, reviewed: not drawn", R::SettingsClosed, 10, 14, true, 51, false, false},
        {"free credits closed", R::FreeCreditsClosed, 5, 14, false, 51, true, true},
        {"free credits closed, reviewed: drawn all the same", R::FreeCreditsClosed, 5, 14, true, 51, true, false},
        {"free credits closed at 50 spins: drawn all the same", R::FreeCreditsClosed, 5, 14, false, 50, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Machine machine = AfterASpin(c.win, c.playCount);
        auto rule = [&](machine::Random& random) { return c.rule(random, machine, c.reviewed); };
        const Drawn below = RunOnce(rule, SeedFirstDrawing(true, c.chance));
        EXPECT_EQ(below.drew, c.drew);
        EXPECT_EQ(below.offered, c.offered);
        // A first draw at the chance or above never offers it.
        EXPECT_FALSE(RunOnce(rule, SeedFirstDrawing(false, c.chance)).offered);
    }
}

TEST(ReviewPromptRule, TheChancesAreTheirOwnAtEachMoment) {
    // Over the seeds, the share of first draws that offer the prompt is the moment's chance.
    const Machine machine = AfterASpin(60, 51);
    struct Case {
        std::function<bool(machine::Random&)> rule;
        int chance;
    };
    const std::vector<Case> cases = {
        {[&](machine::Random& r) { return ReviewPromptRule::AfterSpin(r, machine, false); }, 5},
        {[&](machine::Random& r) { return ReviewPromptRule::SettingsClosed(r, machine, false); }, 10},
        {[&](machine::Random& r) { return ReviewPromptRule::FreeCreditsClosed(r, machine, false); }, 5},
        {[](machine::Random& r) { return PromotionBannerRule::FreeCreditsClosed(r, 6); }, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chance);
        // Exactly the seeds whose first draw 0…99 is below the chance.
        for (uint64_t seed = 1; seed <= 300; ++seed) {
            machine::Random first(seed), drawn(seed);
            EXPECT_EQ(c.rule(drawn), first.R(0, 100) < c.chance) << "seed " << seed;
        }
    }
}

TEST(PromotionBannerRule, LooksFromTheSeventhStartAndDrawsOnlyThen) {
    EXPECT_FALSE(PromotionBannerRule::AtStart(5));  // the sixth start
    EXPECT_TRUE(PromotionBannerRule::AtStart(6));   // the seventh
    const uint64_t below = SeedFirstDrawing(true, 30);
    const Drawn fifth = RunOnce([](machine::Random& r) { return PromotionBannerRule::FreeCreditsClosed(r, 5); }, below);
    EXPECT_FALSE(fifth.drew);
    EXPECT_FALSE(fifth.offered);
    const Drawn sixth = RunOnce([](machine::Random& r) { return PromotionBannerRule::FreeCreditsClosed(r, 6); }, below);
    EXPECT_TRUE(sixth.drew);
    EXPECT_TRUE(sixth.offered);
}
