// The decoration's ambient motion (pulse, bob, spinning rays) and the player's reduced-motion
// setting, which holds all of it still, also when it changes while the decoration moves.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game/core/Motion.h"
#include "game/scene/Decor.h"

using namespace engine;

namespace {

class DecorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        PlayerPrefs::Install(&store);
        GameObject& pulse = scene.CreateObject("pulse");
        pulse.transform().SetLocalScale({2, 2, 2});
        game::AddPulse(pulse, 0.3f, 0.8f);
        GameObject& bob = scene.CreateObject("bob");
        bob.transform().SetPosition({0, 5, 0});
        game::AddBob(bob, 1.0f, 1.2f);
        GameObject& parent = scene.CreateObject("level finished");
        Transform& rays = game::AddSunburst(scene, parent.transform(), 8, -1).transform();
        // What each decoration moves, and where it rests.
        decorations = {
            {"pulse", [&pulse] { return pulse.transform().localScale().x; }, 2.0f},
            {"bob", [&bob] { return bob.transform().position().y; }, 5.0f},
            {"rays", [&rays] { return rays.eulerAngles().y; }, -1.0f},
        };
    }
    void TearDown() override { PlayerPrefs::Install(nullptr); }

    struct Decoration {
        std::string name;
        std::function<float()> value;
        float rest;  // negative: wherever it stopped
    };
    /// How far each decoration's value moved over `n` frames.
    std::vector<float> Movement(int n) {
        std::vector<float> lo, hi;
        for (const Decoration& d : decorations) lo.push_back(d.value()), hi.push_back(d.value());
        for (int i = 0; i < n; ++i) {
            engine.Frame(0.02f);
            for (std::size_t k = 0; k < decorations.size(); ++k) {
                lo[k] = std::min(lo[k], decorations[k].value());
                hi[k] = std::max(hi[k], decorations[k].value());
            }
        }
        std::vector<float> out;
        for (std::size_t k = 0; k < decorations.size(); ++k) out.push_back(hi[k] - lo[k]);
        return out;
    }
    /// After one frame for a change of the setting to show, whether everything moves over
    /// 1.5 s (longer than every period), or stays at its rest.
    void ExpectMoving(bool moving, const char* when) {
        engine.Frame(0.02f);
        const std::vector<float> moved = Movement(75);
        for (std::size_t k = 0; k < decorations.size(); ++k) {
            SCOPED_TRACE(decorations[k].name + " " + when);
            if (moving) {
                EXPECT_GT(moved[k], 0.1f);
                continue;
            }
            EXPECT_EQ(moved[k], 0.0f);
            if (decorations[k].rest >= 0) {
                EXPECT_FLOAT_EQ(decorations[k].value(), decorations[k].rest);
            }
        }
    }

    MemoryPrefsStore store;
    Engine engine;
    Scene& scene = engine.scene();
    std::vector<Decoration> decorations;
};

TEST_F(DecorTest, ReducedMotionHoldsTheDecorationStillAtItsRest) {
    ExpectMoving(true, "by default");
    game::Motion::SetReduced(true);  // as the pause screen does, mid-motion
    ExpectMoving(false, "once reduced");
    game::Motion::SetReduced(false);
    ExpectMoving(true, "once back");
}

TEST_F(DecorTest, WithReducedMotionOnFromTheStartNothingEverMoves) {
    game::Motion::SetReduced(true);
    ExpectMoving(false, "from the first frame");
}

}  // namespace
