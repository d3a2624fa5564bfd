// When the browser's page lets its sound output rest: after three quiet seconds, and awake
// again at the first sound.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/web/SoundRest.h"

namespace {

TEST(SoundRest, RestsAfterThreeQuietSecondsAndWakesAtTheFirstSound) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, bool>> frames;  // (seconds, sounding)
        bool resting;
    } cases[] = {
        {"quiet from the start, not yet three seconds", {{0, false}, {2.9, false}}, false},
        {"quiet from the start for three seconds", {{0, false}, {3.0, false}}, true},
        {"a sound one second ago", {{0, false}, {5, false}, {9, true}, {10, false}}, false},
        {"a sound, then quiet for three seconds", {{0, true}, {1, true}, {4, false}}, true},
        {"resting, then a sound", {{0, false}, {4, false}, {4.1, true}}, false},
        {"a clock gone back starts the quiet over", {{10, false}, {2, false}, {4, false}}, false},
    };
    for (const Case& c : cases) {
        SoundRest rest;
        bool last = false;
        for (auto [at, sounding] : c.frames) last = rest.Frame(sounding, at);
        EXPECT_EQ(last, c.resting) << c.what;
        EXPECT_EQ(rest.Resting(), c.resting) << c.what;
    }
}

}  // namespace
