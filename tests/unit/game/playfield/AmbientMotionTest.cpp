// Decorative motion: the spinner and the oscillator.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game/playfield/Oscillator.h"
#include "game/playfield/Rotate.h"

using namespace engine;

namespace {

// Drives decorative components through whole engine frames and compares their results with values
// worked out from elapsed time. The fixture resets the shared clock before each test, so the
// seconds follow from the frame count and the frame length, 0.02 s unless a test passes another.
// The last test swaps the clock formula for an animation clip whose event reaches a component on
// the same object and switches that object off.
class AmbientMotionTest : public ::testing::Test {
protected:
    void SetUp() override { Time::Reset(); }
    void Frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) engine.Frame(dt);
    }
    Engine engine;
    Scene& scene = engine.scene();
};

TEST_F(AmbientMotionTest, RotateAddsAHundredDegreesPerSecondWithoutWrapping) {
    GameObject& o = scene.CreateObject("coin");
    o.transform().SetEulerAngles({10, 30, 0});
    auto& r = o.AddComponent<game::Rotate>();
    Frames(200, 0.025f);  // 5 s
    // 200 frames of 0.025 s turn the object by 500 degrees from its starting 30, so the
    // component's own angle reads 530 while the transform reads back 170.
    EXPECT_NEAR(r.angle.y, 30.0f + 500.0f, 1e-2f);
    EXPECT_NEAR(r.angle.x, 10.0f, 1e-3f);
    EXPECT_NEAR(o.transform().eulerAngles().y, std::fmod(530.0f, 360.0f), 1e-2f);
}

TEST_F(AmbientMotionTest, OscillatorFollowsTheGameClock) {
    GameObject& idle = scene.CreateObject("idle");
    idle.transform().SetPosition({1, 2, 3});
    idle.AddComponent<game::Oscillator>();  // both flags off: nothing moves

    GameObject& a = scene.CreateObject("a");
    auto& oa = a.AddComponent<game::Oscillator>();
    oa.position = true;
    Frames(7);  // a second oscillator created later is in phase with the first
    GameObject& b = scene.CreateObject("b");
    b.transform().SetPosition({5, 0, 0});
    auto& ob = b.AddComponent<game::Oscillator>();
    ob.position = true;
    ob.scale = true;
    ob.m_Amplitude = 0.5f;

    // 7 + 6 frames of 0.02 s give 0.26 s, where the sine is about 0.998. The second object shares
    // that phase although it has existed for only six frames, which rules out a timer per object.
    Frames(6);  // t = 0.26 s
    float s = std::sin(static_cast<float>(Time::time()) * 6.2831855f);
    EXPECT_NEAR(a.transform().position().y, s, 1e-4f);
    EXPECT_NEAR(b.transform().position().y, 0.5f * s, 1e-4f);
    EXPECT_NEAR(b.transform().localScale().x, 1.0f + 0.5f * s, 1e-4f);
    EXPECT_EQ(ob.pos, b.transform().localScale()) << "pos ends the frame holding the scale";
    EXPECT_EQ(idle.transform().position(), (Vec3{1, 2, 3}));

    // Sixty frames cover 1.2 s, more than one full period of 1 s, so both extremes are passed.
    // Samples miss a peak by at most 0.01 s, which still gives about 0.998 and fits the tolerance.
    float lo = 10, hi = -10;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        lo = std::min(lo, a.transform().position().y);
        hi = std::max(hi, a.transform().position().y);
    }
    EXPECT_NEAR(lo, -1.0f, 0.01f);
    EXPECT_NEAR(hi, 1.0f, 0.01f);
}

}  // namespace

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "game/playfield/AnimationEvent.h"

namespace {

TEST_F(AmbientMotionTest, ClipEventDisableSelfHidesTheObjectAtTheEndOfItsClip) {
    auto clip = std::make_shared<engine::AnimationClip>("star done", 0.1f);
    clip->AddLocalScale("", {{0.0f, Vec3::One()}, {0.1f, Vec3{2, 2, 2}}});
    clip->AddEvent(0.1f, "DisableSelf");
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->AddState("idle");
    controller->AddState("done", clip);
    controller->AddAnyStateTransition("done", engine::AnimatorCondition::Trigger("done"));

    GameObject& star = scene.CreateObject("star");
    auto& hook = star.AddComponent<game::AnimationEvent>();
    EXPECT_FALSE(hook.OnAnimationEvent("Explode")) << "only DisableSelf is known";
    EXPECT_TRUE(star.activeSelf());
    auto& animator = star.AddComponent<engine::Animator>(controller);
    Frames(2);
    EXPECT_TRUE(star.activeSelf());
    animator.SetTrigger("done");
    Frames(4);  // 0.08 s of the clip: still shown
    EXPECT_TRUE(star.activeSelf());
    // Six frames make 0.12 s, just past the event at 0.1 s.
    Frames(2);
    EXPECT_FALSE(star.activeSelf());
}

}  // namespace
