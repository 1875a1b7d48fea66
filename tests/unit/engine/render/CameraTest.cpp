// Camera projection: rays through screen points (pixels, origin bottom-left) and back.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"

using namespace engine;

namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        Camera::SetScreenSize(540, 960);
        GameObject& go = engine.scene().CreateObject("Main Camera");
        go.tag = "MainCamera";
        go.transform().SetPosition({0, 10, -10});
        go.transform().LookAt({0, 0, 0});
        cam = &go.AddComponent<Camera>();
        cam->fieldOfView = 60;
    }
    void TearDown() override { Camera::SetScreenSize(540, 960); }

    /// A direction in the camera's own axes (x right, y up, z forward).
    Vec3 Local(const Vec3& worldDir) const {
        return cam->transform().rotation().Inverse() * worldDir;
    }

    Engine engine;
    Camera* cam = nullptr;
};

float AngleBetween(const Vec3& a, const Vec3& b) {
    return std::acos(std::clamp(Dot(a.Normalized(), b.Normalized()), -1.0f, 1.0f)) * kRad2Deg;
}

TEST_F(CameraTest, CentreRayIsTheForwardAxisFromTheNearPlane) {
    Ray r = cam->ScreenPointToRay({270, 480});
    Vec3 fwd = cam->transform().forward();
    EXPECT_LT(AngleBetween(r.direction, fwd), 1e-3f);
    EXPECT_NEAR(r.direction.Length(), 1.0f, 1e-6f);
    Vec3 expectOrigin = cam->transform().position() + fwd * cam->nearClipPlane;
    EXPECT_LT(Distance(r.origin, expectOrigin), 1e-5f);
    // Looking from (0, 10, -10) at the origin, the centre ray passes through it.
    EXPECT_LT(Distance(r.GetPoint(std::sqrt(200.0f) - cam->nearClipPlane), Vec3{}), 1e-4f);
}

TEST_F(CameraTest, EdgeAndCornerRaysMatchTheFieldOfViewAndAspect) {
    const float tanV = std::tan(30.0f * kDeg2Rad);
    const float tanH = tanV * 540.0f / 960.0f;
    struct Case {
        Vec2 pixel;
        float x, y;  // expected direction in camera axes, z = 1
    } cases[] = {
        {{270, 960}, 0, tanV},
        {{270, 0}, 0, -tanV},
        {{540, 480}, tanH, 0},
        {{0, 480}, -tanH, 0},
        {{0, 0}, -tanH, -tanV},
        {{540, 960}, tanH, tanV},
        {{405, 720}, tanH / 2, tanV / 2},
    };
    for (const Case& c : cases) {
        Vec3 d = Local(cam->ScreenPointToRay(c.pixel).direction);
        EXPECT_NEAR(d.x / d.z, c.x, 1e-5f) << c.pixel.x << ", " << c.pixel.y;
        EXPECT_NEAR(d.y / d.z, c.y, 1e-5f) << c.pixel.x << ", " << c.pixel.y;
    }
    // The vertical field of view is the angle between the top and bottom rays.
    float vertical = AngleBetween(cam->ScreenPointToRay({270, 960}).direction,
                                  cam->ScreenPointToRay({270, 0}).direction);
    EXPECT_NEAR(vertical, 60.0f, 1e-3f);
}

TEST_F(CameraTest, WorldAxesLandWhereTheGameExpectsThem) {
    Vec3 centre = cam->WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(centre.x, 270, 1e-3f);
    EXPECT_NEAR(centre.y, 480, 1e-3f);
    EXPECT_NEAR(centre.z, std::sqrt(200.0f), 1e-4f);
    EXPECT_GT(cam->WorldToScreenPoint({1, 0, 0}).x, 270);  // +X right
    EXPECT_GT(cam->WorldToScreenPoint({0, 0, 1}).y, 480);  // farther away: higher up
    EXPECT_GT(cam->WorldToScreenPoint({0, 1, 0}).y, 480);  // +Y up
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -20}).z, 0);  // behind the camera
}

TEST_F(CameraTest, ScreenAndWorldConversionsAndTheProjectionAgree) {
    Mat4 vp = cam->viewProjectionMatrix();
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{3, -1, 2}, Vec3{-4, 2, 8}, Vec3{1.5f, 0.25f, -3}}) {
        Vec3 s = cam->WorldToScreenPoint(p);
        // The ray through the pixel passes through the point.
        Ray r = cam->ScreenPointToRay({s.x, s.y});
        Vec3 toP = p - r.origin;
        Vec3 closest = r.GetPoint(Dot(toP, r.direction));
        EXPECT_LT(Distance(closest, p), 1e-3f);
        EXPECT_LT(Distance(cam->ScreenToWorldPoint(s), p), 1e-3f);
        // What the GPU computes: clip = VP · p, pixels from the normalised device coordinates.
        float cx = vp.At(0, 0) * p.x + vp.At(0, 1) * p.y + vp.At(0, 2) * p.z + vp.At(0, 3);
        float cy = vp.At(1, 0) * p.x + vp.At(1, 1) * p.y + vp.At(1, 2) * p.z + vp.At(1, 3);
        float cw = vp.At(3, 0) * p.x + vp.At(3, 1) * p.y + vp.At(3, 2) * p.z + vp.At(3, 3);
        EXPECT_NEAR((cx / cw + 1) * 270, s.x, 1e-2f);
        EXPECT_NEAR((cy / cw + 1) * 480, s.y, 1e-2f);
        EXPECT_NEAR(cw, s.z, 1e-3f);
    }
    // Depth runs from -1 at the near plane to 1 at the far plane.
    Mat4 proj = cam->projectionMatrix();
    for (auto [z, want] :
         {std::pair{cam->nearClipPlane, -1.0f}, std::pair{cam->farClipPlane, 1.0f}}) {
        float cz = proj.At(2, 2) * z + proj.At(2, 3);
        float cw = proj.At(3, 2) * z;
        EXPECT_NEAR(cz / cw, want, 1e-4f);
    }
}

TEST_F(CameraTest, TheAspectFollowsTheScreenSize) {
    Camera::SetScreenSize(1920, 1080);
    Vec3 d = Local(cam->ScreenPointToRay({1920, 540}).direction);
    EXPECT_NEAR(d.x / d.z, std::tan(30.0f * kDeg2Rad) * 1920.0f / 1080.0f, 1e-5f);
    Camera::SetScreenSize(0, -5);  // nonsense sizes never divide by zero
    EXPECT_TRUE(cam->ScreenPointToRay({0, 0}).direction.IsFinite());
}

TEST_F(CameraTest, MainPrefersTheMainCameraTagThenTheFirstLiveCamera) {
    EXPECT_EQ(Camera::main(), cam);
    GameObject& other = engine.scene().CreateObject("other");
    Camera& second = other.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), cam);
    cam->SetEnabled(false);
    EXPECT_EQ(Camera::main(), &second);
    GameObject& late = engine.scene().CreateObject("late");
    late.tag = "MainCamera";
    Camera& tagged = late.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), &tagged);
    late.SetActive(false);
    other.SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
