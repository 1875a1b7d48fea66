// Virtual cameras: the highest live priority drives the main camera, with a short blend.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/VirtualCamera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

using namespace engine;

namespace {

// Runs an engine with a headless render system and one tagged main camera. A test adds virtual
// cameras, steps the engine by exact frame times and reads the pose that the main camera was
// given.
class VirtualCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Time is static and would otherwise carry over from the test before.
        Time::Reset();
        engine.AddSystem(render);  // headless: drives the cameras, draws nothing
        GameObject& go = engine.scene().CreateObject("Main Camera");
        go.tag = "MainCamera";
        cam = &go.AddComponent<Camera>();
        // The virtual cameras here use 60 or 40, so a reading of one of those shows that the field
        // of view was really taken over.
        cam->fieldOfView = 50;
    }

    // The new camera competes as soon as this returns, but the main camera moves only at the next
    // frame.
    VirtualCamera& AddVcam(const char* name, int priority, Vec3 pos, Vec3 euler, float fov) {
        GameObject& go = engine.scene().CreateObject(name);
        go.transform().SetPosition(pos);
        go.transform().SetEulerAngles(euler);
        auto& v = go.AddComponent<VirtualCamera>(priority);
        v.fieldOfView = fov;
        return v;
    }

    Vec3 CamPos() const { return cam->transform().position(); }

    Engine engine;
    RenderSystem render;
    Camera* cam = nullptr;
};

// The expected easing curve, written out here so the test does not depend on the engine's own: it
// starts and ends flat, with 0.2 giving 0.104 and 0.5 giving 0.5. Inputs are meant to lie in 0 to
// 1.
float Smooth(float t) {
    return t * t * (3 - 2 * t);
}

TEST_F(VirtualCameraTest, FirstWinnerIsTakenAtOnceAndAHigherPriorityBlendsIn) {
    VirtualCamera& a = AddVcam("a", 10, {0, 10, -10}, {45, 0, 0}, 60);
    VirtualCamera& b = AddVcam("b", 5, {8, 2, 0}, {0, 90, 0}, 40);

    engine.Frame(0.1f);
    EXPECT_EQ(render.cameraDirector().activeCamera(), &a);
    EXPECT_FALSE(render.cameraDirector().blending());
    EXPECT_LT(Distance(CamPos(), {0, 10, -10}), 1e-5f);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60);

    // Setting the field is enough; the next frame picks the winner by the new value.
    b.priority = 20;
    struct Step {
        float dt;
        // Running total of the dt values. The frame that changes the winner already counts towards
        // the blend, so the first step is at 0.1 s and not at 0.
        float elapsed;
    } steps[] = {{0.1f, 0.1f}, {0.15f, 0.25f}, {0.2f, 0.45f}};
    for (const Step& s : steps) {
        engine.Frame(s.dt);
        EXPECT_EQ(render.cameraDirector().activeCamera(), &b);
        EXPECT_TRUE(render.cameraDirector().blending());
        // A blend lasts 0.5 s; at 0.25 s k is 0.5, which puts the field of view at 50.
        float k = Smooth(s.elapsed / 0.5f);
        Vec3 want = Lerp(Vec3{0, 10, -10}, Vec3{8, 2, 0}, k);
        EXPECT_LT(Distance(CamPos(), want), 1e-4f) << s.elapsed;
        EXPECT_NEAR(cam->fieldOfView, 60 + (40 - 60) * k, 1e-3f);
    }
    engine.Frame(0.1f);  // 0.55 s: done
    EXPECT_FALSE(render.cameraDirector().blending());
    EXPECT_LT(Distance(CamPos(), {8, 2, 0}), 1e-5f);
    EXPECT_LT(Angle(cam->transform().rotation(), Quat::Euler(0, 90, 0)), 1e-2f);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40);

    // The winner follows its virtual camera when it moves.
    b.transform().SetPosition({9, 2, 0});
    engine.Frame(0.02f);
    EXPECT_LT(Distance(CamPos(), {9, 2, 0}), 1e-5f);
}

TEST_F(VirtualCameraTest, DisablingTheWinnerHandsBackToTheNextWithABlend) {
    AddVcam("low", 1, {0, 0, -5}, {0, 0, 0}, 60);
    VirtualCamera& high = AddVcam("high", 9, {0, 5, -5}, {30, 0, 0}, 60);
    engine.Frame(0.02f);
    EXPECT_LT(Distance(CamPos(), {0, 5, -5}), 1e-5f);

    high.gameObject().SetActive(false);
    // Half of the blend time, so the camera is halfway between the two, at (0, 2.5, -5).
    engine.Frame(0.25f);
    EXPECT_TRUE(render.cameraDirector().blending());
    EXPECT_LT(Distance(CamPos(), Lerp(Vec3{0, 5, -5}, Vec3{0, 0, -5}, Smooth(0.5f))), 1e-4f);
    engine.Frame(0.3f);
    EXPECT_LT(Distance(CamPos(), {0, 0, -5}), 1e-5f);
}

// The second blend must start from the pose the camera has reached, about x = 5, and not from a or
// b; otherwise the picture would jump.
TEST_F(VirtualCameraTest, ASwitchDuringABlendStartsFromWhereTheCameraIs) {
    AddVcam("a", 10, {0, 0, 0}, {0, 0, 0}, 60);
    engine.Frame(0.02f);
    VirtualCamera& b = AddVcam("b", 20, {10, 0, 0}, {0, 0, 0}, 60);
    engine.Frame(0.25f);
    Vec3 midway = CamPos();
    EXPECT_NEAR(midway.x, 10 * Smooth(0.5f), 1e-4f);

    AddVcam("c", 30, {0, 10, 0}, {0, 0, 0}, 60);
    // One millisecond is enough to change the winner but moves the camera only about 0.0001, so a
    // larger difference would be a jump.
    engine.Frame(0.001f);
    EXPECT_LT(Distance(CamPos(), midway), 0.01f) << "no jump when the winner changes";
    // 0.501 s in all since the switch, just past the end of the blend.
    engine.Frame(0.5f);
    EXPECT_LT(Distance(CamPos(), {0, 10, 0}), 1e-5f);
    (void)b;
}

// Enabling again counts as enabling last, so a overtakes b although it was created first. Highest
// answers at once, without a frame.
TEST_F(VirtualCameraTest, EqualPrioritiesGoToTheOneEnabledLast) {
    VirtualCamera& a = AddVcam("a", 10, {1, 0, 0}, {0, 0, 0}, 60);
    VirtualCamera& b = AddVcam("b", 10, {2, 0, 0}, {0, 0, 0}, 60);
    EXPECT_EQ(VirtualCamera::Highest(), &b);
    a.SetEnabled(false);
    a.SetEnabled(true);
    EXPECT_EQ(VirtualCamera::Highest(), &a);
}

TEST_F(VirtualCameraTest, WithoutAnyLiveVirtualCameraTheCameraStaysWhereItIs) {
    cam->transform().SetPosition({3, 3, 3});
    engine.Frame(0.02f);
    EXPECT_EQ(CamPos(), (Vec3{3, 3, 3}));

    VirtualCamera& v = AddVcam("v", 10, {0, 1, 0}, {0, 0, 0}, 60);
    // Switched off before a frame has run, so it does not become the winner and the camera keeps
    // its place.
    v.gameObject().SetActive(false);
    engine.Frame(0.02f);
    EXPECT_EQ(CamPos(), (Vec3{3, 3, 3}));
    EXPECT_EQ(render.cameraDirector().activeCamera(), nullptr);

    v.gameObject().SetActive(true);
    engine.Frame(0.02f);
    EXPECT_LT(Distance(CamPos(), {0, 1, 0}), 1e-5f);  // a first winner: no blend
    // Losing the last winner leaves the camera at the pose it was given; it does not go back to
    // (3, 3, 3).
    v.gameObject().SetActive(false);
    engine.Frame(0.02f);
    EXPECT_LT(Distance(CamPos(), {0, 1, 0}), 1e-5f);  // and it stays when the winner goes
}

TEST_F(VirtualCameraTest, HeadlessRendererDrawsNothingAndSaysSo) {
    EXPECT_TRUE(render.headless());
    engine.Frame(0.02f);
    EXPECT_FALSE(render.lastFrameStats().drawn);
    // The refusal must name both the reason and the requested path.
    std::string error;
    EXPECT_FALSE(render.SaveScreenshot("/tmp/never.png", error));
    EXPECT_NE(error.find("headless"), std::string::npos) << error;
    EXPECT_NE(error.find("/tmp/never.png"), std::string::npos) << error;
    // 540 is the width without any setting; the size set below is read after another frame.
    EXPECT_EQ(cam->pixelWidth(), 540);
    render.SetHeadlessScreenSize(1080, 1920);
    engine.Frame(0.02f);
    EXPECT_EQ(cam->pixelHeight(), 1920);
}

}  // namespace
