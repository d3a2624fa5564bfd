/*
 * Checks the random generator by seeded draws: equal seeds repeat each other, integer draws stop
 * short of the upper bound, and a jumped generator parts from its twin.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <map>

#include "game/machine/Random.h"


TEST(RandomGenerator, RangesAreHalfOpenAndSeedsRepeat) {
    machine::Random a(42), b(42), c(43);
    std::map<int, int> seen;
    bool differs = false;
    for (int i = 0; i < 20000; ++i) {
        int va = a.R(-1, 2);
        EXPECT_EQ(va, b.R(-1, 2));
        if (c.R(-1, 2) != va) differs = true;
        seen[va]++;
    }
    EXPECT_TRUE(differs);
    ASSERT_EQ(seen.size(), 3u);  // -1, 0, 1 and never 2
    EXPECT_EQ(seen.begin()->first, -1);
    EXPECT_EQ(seen.rbegin()->first, 1);
    // Each value expects about 6667 draws with a standard deviation near 67, so 400 leaves six
    // deviations.
    for (auto& [v, n] : seen) EXPECT_NEAR(n, 20000 / 3.0, 400) << v;
    EXPECT_EQ(a.R(5, 5), 5);
}

TEST(RandomGenerator, FloatRangeIncludesBothEndsAndStaysInside) {
    machine::Random r(7);
    for (int i = 0; i < 10000; ++i) {
        float f = r.Range(0.5f, 1.5f);
        ASSERT_GE(f, 0.5f);
        ASSERT_LE(f, 1.5f);
    }
}

TEST(RandomGenerator, JumpGivesAnIndependentStream) {
    machine::Random a(1), b(1);
    b.Jump();
    int same = 0;
    for (int i = 0; i < 1000; ++i) same += a.R(0, 1000) == b.R(0, 1000);
    // Unrelated streams over 1000 values agree about once in 1000 draws.
    EXPECT_LT(same, 10);
}
