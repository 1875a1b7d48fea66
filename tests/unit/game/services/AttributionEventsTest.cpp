// What level attribution events carry.
#include <gtest/gtest.h>

#include "game/services/AttributionEvents.h"

namespace {

TEST(AttributionEventsTest, ScoreTextUsesSevenSignificantDigits) {
    struct Case {
        float ratio;
        const char* text;
    };
    // Seven digits hide the float's own rounding: 1.0f / 3.0f is really 0.333333343, which nine
    // digits would show. The last row fixes the exponent form, with a capital E and two exponent
    // digits.
    const Case cases[] = {
        {0.5f, "0.5"}, {1.0f / 3.0f, "0.3333333"}, {1.0f, "1"},      {995.0f / 1000.0f, "0.995"},
        {0.0f, "0"},   {2.0f / 3.0f, "0.6666667"}, {1e-5f, "1E-05"},
    };
    for (const Case& c : cases) EXPECT_EQ(game::ScoreText(c.ratio), c.text) << c.ratio;
}

TEST(AttributionEventsTest, ScoreIsLeftOutOnlyForStart) {
    using V = engine::AttributionValues;
    EXPECT_EQ(game::LevelEventValues("Start", 0, 0.2f), (V{{"Level", "0"}}));
    EXPECT_EQ(game::LevelEventValues("start", 3, 0.2f), (V{{"Level", "3"}}));
    EXPECT_EQ(game::LevelEventValues("Done", 0, 0.995f), (V{{"Level", "0"}, {"Score", "0.995"}}));
    // The name is matched exactly, not without regard to case: "Start" and "start" drop the score,
    // while "START" counts as another event and keeps it.
    EXPECT_EQ(game::LevelEventValues("START", 2, 0.5f), (V{{"Level", "2"}, {"Score", "0.5"}}));
    EXPECT_EQ(game::LevelEventValues("Fail", 7, 0.25f), (V{{"Level", "7"}, {"Score", "0.25"}}));
}

}  // namespace
