// Axes, Euler order and the transform hierarchy.
#include <gtest/gtest.h>

#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"

using namespace engine;

namespace {

// Compares with a tolerance because rotations go through float trigonometry; each axis is checked
// by itself, so a failure names the one that is off.
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps) << "x";
    EXPECT_NEAR(a.y, b.y, eps) << "y";
    EXPECT_NEAR(a.z, b.z, eps) << "z";
}

TEST(MathTest, AxesAndEulerOrder) {
    // A positive yaw turns +Z towards +X; pitch down turns forward to -Y; roll turns +X to +Y.
    ExpectNear(Quat::Euler(0, 90, 0) * Vec3::Forward(), {1, 0, 0});
    ExpectNear(Quat::Euler(90, 0, 0) * Vec3::Forward(), {0, -1, 0});
    ExpectNear(Quat::Euler(0, 0, 90) * Vec3::Right(), {0, 1, 0});
    // Z first, then X, then Y: roll 90 then yaw 90 takes +X to +Y (yaw leaves +Y alone),
    // whereas yaw first would have turned it to -Z before the roll.
    Quat q = Quat::Euler(0, 90, 90);
    ExpectNear(q * Vec3::Right(), {0, 1, 0});
    // Roll takes +Y to -X, and the yaw is then applied to that result, so the right side spells
    // out only the second half of the order.
    ExpectNear(q * Vec3::Up(), Quat::Euler(0, 90, 0) * Vec3{-1, 0, 0});
}

TEST(MathTest, EulerAnglesRoundTrip) {
    // Includes pitches of 90 and 270, where yaw and roll turn about the same axis and many angle
    // triples describe one rotation.
    const Vec3 cases[] = {{0, 0, 0},   {10, 20, 30}, {80, 270, 5}, {300, 45, 190},
                          {0, 359, 0}, {45, 0, 315}, {90, 30, 0},  {270, 120, 0}};
    for (const Vec3& e : cases) {
        Quat q = Quat::Euler(e);
        Vec3 back = q.EulerAngles();
        // Compares the rotations and not the angles, because different triples can be equally
        // right. The angles only have to lie in [0, 360).
        EXPECT_LT(Angle(Quat::Euler(back), q), 0.05f) << e.x << "," << e.y << "," << e.z;
        for (float c : {back.x, back.y, back.z}) {
            EXPECT_GE(c, 0.0f);
            EXPECT_LT(c, 360.0f);
        }
    }
    // Well away from straight up or down, small angles must come back as they went in.
    ExpectNear(Quat::Euler(10, 20, 30).EulerAngles(), {10, 20, 30}, 1e-3f);
}

class TransformTest : public ::testing::Test {
protected:
    Engine engine;
    Scene& scene = engine.scene();
};

TEST_F(TransformTest, WorldPoseFollowsTheParentChain) {
    Transform& p = scene.CreateObject("p").transform();
    Transform& c = scene.CreateObject("c", &p).transform();
    p.SetPosition({10, 0, 0});
    p.SetEulerAngles({0, 90, 0});
    p.SetLocalScale({2, 2, 2});
    c.SetLocalPosition({0, 0, 1});
    // Scale, then rotate, then move: local (0, 0, 1) doubles to (0, 0, 2), yaw 90 turns it to (2,
    // 0, 0), and the parent at x = 10 makes it 12.
    ExpectNear(c.position(), {12, 0, 0});
    ExpectNear(c.forward(), {1, 0, 0});
    ExpectNear(c.right(), {0, 0, -1});
    ExpectNear(c.up(), {0, 1, 0});
    ExpectNear(c.lossyScale(), {2, 2, 2});
    ExpectNear(c.eulerAngles(), {0, 90, 0}, 1e-3f);
    ExpectNear(p.InverseTransformPoint(c.position()), {0, 0, 1});

    c.SetPosition({10, 4, 0});
    // The same chain backwards: (10, 4, 0) less the parent's position is (0, 4, 0), yaw leaves
    // that alone, and halving gives (0, 2, 0).
    ExpectNear(c.localPosition(), {0, 2, 0});
    // The version lets a user of the pose notice a change without comparing poses, so it has to
    // rise even when only an ancestor moves.
    auto before = c.worldVersion();
    p.Translate({0, 0, 1});  // own axes: forward is +X now
    // Moves by 1 and not 2: Translate follows the object's axes but ignores its scale.
    ExpectNear(p.position(), {11, 0, 0});
    EXPECT_GT(c.worldVersion(), before) << "moving a parent changes the child's world pose";
}

TEST_F(TransformTest, SetParentKeepsTheWorldPoseOrTheLocalOne) {
    Transform& a = scene.CreateObject("a").transform();
    a.SetPosition({5, 0, 0});
    a.SetEulerAngles({0, 180, 0});
    a.SetLocalScale({2, 1, 1});
    Transform& b = scene.CreateObject("b").transform();
    b.SetPosition({6, 1, 0});
    b.SetEulerAngles({0, 90, 0});

    b.SetParent(&a, true);
    ExpectNear(b.position(), {6, 1, 0});
    ExpectNear(b.eulerAngles(), {0, 90, 0}, 1e-3f);
    ExpectNear(b.lossyScale(), {1, 1, 1});
    // The offset from a is (1, 1, 0); undoing its yaw of 180 gives (-1, 1, 0), and undoing its x
    // scale of 2 gives (-0.5, 1, 0).
    ExpectNear(b.localPosition(), {-0.5f, 1, 0});

    b.SetParent(nullptr, true);
    ExpectNear(b.position(), {6, 1, 0});
    // An object without a parent joins the scene's roots, at the end of the list.
    EXPECT_EQ(scene.roots().back(), &b);

    Transform& c = scene.CreateObject("c").transform();
    c.SetLocalPosition({1, 0, 0});
    // With false the local pose is kept and the world pose jumps: local x = 1 doubles to 2, yaw
    // 180 makes it -2, and 5 - 2 = 3.
    c.SetParent(&a, false);
    ExpectNear(c.localPosition(), {1, 0, 0});
    ExpectNear(c.position(), {3, 0, 0});
}

TEST_F(TransformTest, ChildrenBySiblingIndex) {
    Transform& p = scene.CreateObject("p").transform();
    Transform& a = scene.CreateObject("a", &p).transform();
    Transform& b = scene.CreateObject("b", &p).transform();
    Transform& c = scene.CreateObject("c", &p).transform();
    EXPECT_EQ(p.childCount(), 3);
    EXPECT_EQ(&p.GetChild(1), &b);
    EXPECT_EQ(c.GetSiblingIndex(), 2);
    // The others close up behind the moved child: a, b, c becomes c, a, b, so a is now at index 1.
    c.SetSiblingIndex(0);
    EXPECT_EQ(&p.GetChild(0), &c);
    EXPECT_EQ(a.GetSiblingIndex(), 1);
    EXPECT_THROW(p.GetChild(3), std::out_of_range);
    EXPECT_EQ(p.Find("b"), &b);

    // A parent cannot move under its own child.
    p.SetParent(&a);
    // The request is ignored without an exception. Carrying it out would close the parent chain
    // into a loop.
    EXPECT_EQ(p.parent(), nullptr);
}

TEST_F(TransformTest, RotateLookAtAndTranslate) {
    Transform& t = scene.CreateObject("t").transform();
    t.Rotate({0, 90, 0});
    // After the yaw, forward is +X. Pitching by 90 about the object's own right axis turns it
    // straight down.
    t.Rotate(Vec3{1, 0, 0}, 90, Space::self);  // pitch about its own right axis (-Z)
    ExpectNear(t.forward(), {0, -1, 0});
    t.SetRotation(Quat::Identity());
    t.Rotate(Vec3{0, 1, 0}, -90, Space::world);
    ExpectNear(t.forward(), {-1, 0, 0});
    // Forward is now -X, so two units along the object's own axis land at x = -2; the next call
    // uses the world's +Z and leaves x alone.
    t.Translate({0, 0, 2});
    ExpectNear(t.position(), {-2, 0, 0});
    t.Translate({0, 0, 2}, Space::world);
    ExpectNear(t.position(), {-2, 0, 2});

    t.SetPosition({0, 10, -10});
    t.LookAt({0, 0, 0});
    ExpectNear(t.forward(), Vec3{0, -1, 1}.Normalized());
    // The direction alone leaves the roll open; up pointing upwards and right along +X show that
    // LookAt keeps the object level.
    EXPECT_GT(t.up().y, 0.0f);
    ExpectNear(t.right(), {1, 0, 0});
}

}  // namespace
