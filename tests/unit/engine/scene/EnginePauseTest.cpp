// The game pause: frames go on, with the UI and Update, but no game time passes: no physics
// step, no timed wait ends, game time stands still; it takes effect from the next frame and a
// scene load ends it.
#include <gtest/gtest.h>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/ui/Button.h"
#include "unit/engine/ui/UiTestSupport.h"

namespace {

using namespace engine;

/// What the frames looked like from a component: Updates, the game time they covered, and two
/// routines, a one-second wait and a frame counter.
class Watch : public Component {
public:
    int updates = 0;
    // Sum of the deltaTime seen in each Update. For a component that has run since time 0 it must
    // match Time::time(), paused or not.
    double covered = 0;
    int ticks = 0;
    // Stays at -1 until the wait ends, so a negative value means the routine is still waiting.
    double waitEndedAt = -1;
    bool pauseInUpdate = false;
    float deltaWhenPausing = -1;

    void Update() override {
        ++updates;
        covered += Time::deltaTime();
        // The flag is cleared first, so the pause is asked for once. deltaTime is read in the same
        // Update to record what the asking frame was given.
        if (pauseInUpdate) {
            pauseInUpdate = false;
            deltaWhenPausing = Time::deltaTime();
            Engine::current()->SetPaused(true);
        }
    }
    Routine WaitOneSecond() {
        co_await WaitSeconds{1.0f};
        waitEndedAt = Time::time();
    }
    // Has no end of its own: it adds one tick for each frame in which the engine resumes it.
    Routine CountFrames() {
        for (;;) {
            co_await NextFrame{};
            ++ticks;
        }
    }
};

class EnginePauseTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        engine.AddSystem(world);
    }
    // Runs n frames without a press. Each lasts 0.02 s, and the frame counts in the tests are
    // worked out from that.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Idle();
    }

    PhysicsWorld world;
};

TEST_F(EnginePauseTest, NoGameTimePassesWhilePausedButFramesGoOn) {
    Watch& watch = scene.CreateObject("watch").AddComponent<Watch>();
    GameObject& ball = scene.CreateObject("ball");
    ball.AddComponent<SphereCollider>(0.5f);
    auto& body = ball.AddComponent<Rigidbody>();
    body.SetUseGravity(false);
    body.SetVelocity({1, 0, 0});
    watch.StartRoutine(watch.WaitOneSecond());
    watch.StartRoutine(watch.CountFrames());
    Frames(25);  // half a second

    // Snapshot at 25 * 0.02 = 0.5 s of game time, with the one-second wait half done. The checks
    // after the paused frames compare against these values.
    const double time = Time::time();
    const float x = ball.transform().position().x;
    const int updates = watch.updates, ticks = watch.ticks;
    const std::int64_t frames = Time::frameCount();
    engine.SetPaused(true);
    // SetPaused between frames changes only the engine's request; Time still describes the last
    // frame that ran.
    EXPECT_FALSE(Time::paused()) << "the frame that asked is over; the next one pauses";
    Frames(500);
    EXPECT_TRUE(Time::paused());
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    // Compared exactly: a paused frame adds 0, so there is no rounding to allow for.
    EXPECT_EQ(Time::time(), time);
    // Both clocks ran together up to the pause, so the unscaled one goes on from 0.5 s and gains
    // 500 * 0.02 = 10 s.
    EXPECT_NEAR(Time::unscaledTime(), time + 500 * 0.02, 1e-6) << "frames go on";
    EXPECT_EQ(Time::frameCount(), frames + 500);
    EXPECT_EQ(ball.transform().position().x, x) << "no physics step";
    EXPECT_EQ(body.velocity().x, 1.0f) << "the body keeps its velocity";
    EXPECT_LT(watch.waitEndedAt, 0) << "ten seconds of frames, but the wait needs game time";
    EXPECT_EQ(watch.updates, updates + 500) << "Update still runs";
    EXPECT_EQ(watch.ticks, ticks + 500) << "and so do frame routines";
    EXPECT_NEAR(watch.covered, time, 1e-6) << "over no game time";

    engine.SetPaused(false);
    // The wait began at time 0 and has 0.5 s behind it: 24 frames bring game time to 0.98 s, still
    // short, and the 25th reaches 1.0 s.
    Frames(24);
    EXPECT_LT(watch.waitEndedAt, 0);
    Frames(1);
    EXPECT_NEAR(watch.waitEndedAt, 1.0, 1e-6) << "after exactly one second of game time";
    // 25 frames at 1 unit per second move the ball 25 * 0.02 = 0.5. A velocity lost in the pause,
    // or steps saved up during it, would show here.
    EXPECT_NEAR(ball.transform().position().x, x + 0.5f, 1e-4f) << "on from where it stood";
}

TEST_F(EnginePauseTest, APauseAskedForDuringAFrameStartsWithTheNext) {
    Watch& watch = scene.CreateObject("watch").AddComponent<Watch>();
    Frames(2);
    watch.pauseInUpdate = true;
    Frames(1);
    EXPECT_EQ(watch.deltaWhenPausing, 0.02f) << "the asking frame keeps its time";
    // engine.paused() is the request and is set at once; Time::paused() follows with the next
    // frame.
    EXPECT_TRUE(engine.paused());
    const double time = Time::time();
    Frames(3);
    EXPECT_EQ(Time::time(), time);
}

TEST_F(EnginePauseTest, TheUiTakesPressesWhilePaused) {
    GameObject& o = MakeBox("resume", {540, 960}, {300, 200});
    o.AddComponent<ui::Image>();
    auto& button = o.AddComponent<ui::Button>();
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });
    engine.SetPaused(true);
    // One frame lets the pause take effect, so that the press and release below both fall in
    // paused frames.
    Frames(1);
    Frame({540, 960}, true, true, false);
    EXPECT_TRUE(button.isPressed()) << "the press shows at once";
    // The click is counted on release over the button, after the press in the frame before.
    Frame({540, 960}, false, false, true);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(Time::paused());
}

TEST_F(EnginePauseTest, LoadingASceneEndsThePause) {
    // Plain frames: the load takes the fixture's canvas with it.
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) engine.Frame(0.02f);
    };
    engine.RegisterScene(0, [](Scene& s) { s.CreateObject("level"); });
    engine.LoadSceneNow(0);
    // Asked for after the first load, because a load would end the pause again.
    engine.SetPaused(true);
    frames(2);
    ASSERT_TRUE(Time::paused());
    engine.RequestLoadScene(0);
    frames(1);
    // The load is carried out within the frame that follows the request and clears the engine's
    // pause, while that frame itself still began as a paused one.
    EXPECT_FALSE(engine.paused());
    const double time = Time::time();
    // Time picks up the cleared request only when a new frame begins, so this is the first frame
    // that adds game time again.
    frames(1);
    EXPECT_FALSE(Time::paused());
    EXPECT_GT(Time::time(), time);
}

}  // namespace
