// How often the browser's page steps the game: animation frames while the screen moves, a
// timer once it rests (the machine's lights twice a second are rest), animation frames again at
// the player's input or once something moves, and a slower timer while the page is hidden.
#include <gtest/gtest.h>

#include <string>

#include "app/web/LoopPace.h"

namespace {

// Steps of a pattern, one a character: '.' drew nothing, 'd' drew, 'i' had input (and drew).
int After(LoopPace& pace, const std::string& steps) {
    for (char c : steps) pace.Frame(c != '.', c == 'i');
    return pace.TimerMs();
}

std::string Repeat(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

TEST(LoopPace, AnimationFramesWhileThingsMoveATimerOnceTheScreenRests) {
    const std::string lightsTwiceASecond = "d" + std::string(29, '.');
    struct Case {
        const char* what;
        std::string steps;
        int timerMs;
    } cases[] = {
        {"a start, everything moving", Repeat("d", 40), 0},
        {"nothing drawn for half a second", Repeat("d", 10) + std::string(30, '.'), LoopPace::kStillFrameMs},
        {"not yet half a second", Repeat("d", 10) + std::string(28, '.'), 0},
        {"the lights alone, twice a second", Repeat(lightsTwiceASecond, 4), LoopPace::kStillFrameMs},
        {"a glow drawn every frame", Repeat("d", 200), 0},
        {"a win's lamps, every ninth frame", Repeat("d........", 10), 0},
        {"at rest, then a tap", std::string(40, '.') + "i", 0},
        {"at rest, then one timer step that drew", std::string(40, '.') + "d", LoopPace::kStillFrameMs},
        {"at rest, then two that drew: the reels move", std::string(40, '.') + "dd", 0},
        {"a tap's answer, then at rest again", std::string(40, '.') + "i" + std::string(30, '.'), LoopPace::kStillFrameMs},
    };
    for (const Case& c : cases) {
        LoopPace pace;
        EXPECT_EQ(After(pace, c.steps), c.timerMs) << c.what;
    }
}

TEST(LoopPace, AHiddenPageStepsOnTheSlowerTimerAndShownAgainMovesAtOnce) {
    LoopPace pace;
    EXPECT_EQ(After(pace, std::string(40, '.')), LoopPace::kStillFrameMs);
    pace.SetHidden(true);
    EXPECT_TRUE(pace.Hidden());
    EXPECT_EQ(After(pace, Repeat("d", 5)), LoopPace::kHiddenFrameMs);
    pace.SetHidden(false);
    EXPECT_EQ(pace.TimerMs(), 0);  // what was hidden is drawn again at once
    EXPECT_EQ(After(pace, std::string(30, '.')), LoopPace::kStillFrameMs);
}

}  // namespace
