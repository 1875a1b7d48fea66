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

TEST(FramePacerTest, FramesKeepToOneRefreshWhenTheSwapDoesNotWait) {
    struct Turn {
        double now;    // the clock when the frame has been shown
        double sleep;  // what the pacer asks for
    };
    const double period = 1.0 / 60.0;
    const Turn turns[] = {
        {1.000, period},                           // the first frame starts the rhythm
        {1.000 + period + 0.002, period - 0.002},  // a quick frame waits for its slot
        {1.000 + 2 * period + 0.010, period - 0.010},
        {1.000 + 3 * period + 0.020, 0.0},             // a slow frame: the next one starts at once
        {1.000 + 3 * period + 0.025, period - 0.005},  // and keeps the new rhythm
    };
    app::FramePacer pacer;
    int i = 0;
    for (const Turn& t : turns) {
        EXPECT_NEAR(pacer.SleepAfterFrame(t.now, period), t.sleep, 1e-9) << "turn " << i;
        ++i;
    }
    EXPECT_EQ(pacer.SleepAfterFrame(2.0, 0.0), 0.0);  // no period known: never sleeps
}

}  // namespace
