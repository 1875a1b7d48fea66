// The window loop's clock: real frame times, capped, and no game time while in the background.
#include <gtest/gtest.h>

#include "app/FramePacer.h"

namespace {

TEST(FramePacerTest, BackgroundPauseStopsGameTimeAndSkipsTheTimeAway) {
    struct Turn {
        bool focused;
        double now;
        bool runs;
        float dt;
        bool pausedNow, resumedNow;
    };
    const Turn turns[] = {
        {true, 10.000, true, 0.0f, false, false},    // first frame: nothing elapsed yet
        {true, 10.016, true, 0.016f, false, false},  // a normal frame
        {true, 10.516, true, 0.1f, false, false},    // a stall is cut to the longest frame
        {false, 10.600, false, 0, true, false},      // focus lost: pause, no frame
        {false, 42.000, false, 0, false, false},     // still away: nothing, whatever the clock
        {true, 42.010, true, 0.0f, false, true},     // back: the 31 s away are not game time
        {true, 42.030, true, 0.02f, false, false},
    };
    app::FramePacer pacer;
    int i = 0;
    for (const Turn& t : turns) {
        app::FramePacer::Step s = pacer.Next(t.focused, t.now);
        EXPECT_EQ(s.runFrame, t.runs) << "turn " << i;
        if (t.runs) {
            EXPECT_NEAR(s.dt, t.dt, 1e-4f) << "turn " << i;
        }
        EXPECT_EQ(s.pausedNow, t.pausedNow) << "turn " << i;
        EXPECT_EQ(s.resumedNow, t.resumedNow) << "turn " << i;
        EXPECT_EQ(pacer.paused(), !t.focused) << "turn " << i;
        ++i;
    }
}

}  // namespace
