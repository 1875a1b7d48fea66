// The heads-up display's fill percentage against the fill ratios the level flow compares.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/ui/HudReadout.h"

namespace {

TEST(HudReadoutTest, ThePercentageReachesAThresholdExactlyWhenTheFillDoes) {
    struct Row {
        float ratio;
        int shown;
    };
    const Row rows[] = {
        {0.0f, 0},      {0.004f, 0},  {0.6f, 60},
        {0.59999f, 59}, {0.25f, 25},  {0.55f, 55},
        {0.7f, 70},     {0.8f, 80},   {0.99f, 99},
        {0.98999f, 98}, {0.995f, 99}, {1.0f, 100},
        {1.5f, 100},    {-0.1f, 0},   {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ratio);
        EXPECT_EQ(game::HudReadout::ShownPercent(row.ratio), row.shown);
    }
    // Every whole percentage p shows from the ratio p / 100 on, as the thresholds compare.
    for (int p = 1; p <= 100; ++p) {
        const float at = static_cast<float>(p) / 100.0f;
        EXPECT_EQ(game::HudReadout::ShownPercent(at), p);
        EXPECT_EQ(game::HudReadout::ShownPercent(std::nextafter(at, 0.0f)), p - 1);
    }
}

}  // namespace
