// Non-finite values, zero sizes and broken meshes: refused with a log line, the body left as
// it was, and nothing reaches Bullet that could make it assert or crash.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "PhysicsTestSupport.h"
#include "engine/physics/Physics.h"

namespace physics_test {
namespace {

// Feeds NaN, infinity, zero and negative sizes and malformed meshes to the physics components and
// to Raycast, then checks that a log line appears and that the last good state goes on. Most tests
// walk a table of cases under SCOPED_TRACE, so that a failure names its case. Each case has its
// own LogCapture, so a line logged by an earlier case cannot satisfy a later one. Where the cases
// share one body or collider, damage from one would also show in those after it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class PhysicsBadInputTest : public PhysicsFixture {};

TEST_F(PhysicsBadInputTest, BodyValuesAreRefusedAndTheBodyKeepsGoing) {
    GameObject& go = Sphere("ball", {0, 0, 0}, 0.5f, Body::dynamic);
    auto* rb = go.GetComponent<Rigidbody>();
    rb->SetVelocity({1, 0, 0});
    Frames(1);
    struct Case {
        // Makes one bad call. All cases act on the same body, which has to keep its speed and mass
        // through the whole table.
        const char* label;
        std::function<void(Rigidbody&)> apply;
    };
    const Case cases[] = {
        {"velocity",
         [](Rigidbody& b) {
             b.SetVelocity({kNaN, 0, 0});
         }},
        {"angular velocity",
         [](Rigidbody& b) {
             b.SetAngularVelocity({0, kInf, 0});
         }},
        {"force",
         [](Rigidbody& b) {
             b.AddForce({0, 0, -kInf});
         }},
        {"velocity change",
         [](Rigidbody& b) {
             // One bad component spoils the vector: the finite 1 in y must not get NaN into x.
             b.AddForce({kNaN, 1, 0}, ForceMode::velocityChange);
         }},
        {"mass", [](Rigidbody& b) { b.SetMass(kNaN); }},
        {"zero mass", [](Rigidbody& b) { b.SetMass(0); }},
        {"drag", [](Rigidbody& b) { b.SetDrag(-kInf); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        // Read anew for each case, because the ball has moved one step in every case before it.
        float x = go.transform().position().x;
        c.apply(*rb);
        EXPECT_TRUE(log.Contains("refused")) << ::testing::PrintToString(log.lines);
        Frames(1);
        // A NaN speed fails here too, since no comparison with NaN holds.
        EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-5f);
        EXPECT_NEAR(go.transform().position().x, x + Time::fixedDeltaTime, 1e-5f);
        EXPECT_EQ(rb->mass(), 1.0f);
    }
}

TEST_F(PhysicsBadInputTest, NonFinitePoseIsSkippedAndLoggedOnce) {
    GameObject& wall = Box("wall", {0, 0, 0});
    GameObject& ball = Sphere("ball", {-3, 0, 0}, 0.5f, Body::dynamic);
    Frames(1);
    // Starts after the first good frame, so that only lines caused by the bad poses are counted.
    LogCapture log;
    wall.transform().SetPosition({kNaN, 0, 0});
    ball.transform().SetPosition({0, kInf, 0});
    // The wall's position stays bad for all three frames, yet only one line may name it.
    Frames(3);
    EXPECT_EQ(
        std::count_if(log.lines.begin(), log.lines.end(),
                      [](const std::string& l) { return l.find("'wall'") != std::string::npos; }),
        1);
    EXPECT_TRUE(log.Contains("'ball'"));
    // The comparison is exact, so the ball must neither drift nor take over the zeros that came
    // along with the infinity.
    EXPECT_EQ(ball.transform().position(), (Vec3{-3, 0, 0}))
        << "the body's last good pose is written back";
    RaycastHit hit;
    // The ray falls along x = 0, z = 0 and can only meet the wall: the ball of radius 0.5 is 3
    // units away.
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit))
        << "the wall keeps its last good pose";
    EXPECT_EQ(hit.gameObject, &wall);
    wall.transform().SetPosition({0, 0, 4});
    Frames(1);
    ASSERT_TRUE(Physics::Raycast({0, 5, 4}, {0, -1, 0}, hit)) << "a good pose later is taken again";
    EXPECT_EQ(hit.gameObject, &wall);
}

TEST_F(PhysicsBadInputTest, ZeroOrBadSizeTakesTheColliderOutUntilItHasASize) {
    GameObject& wall = Box("wall", {0, 0, 0});
    GameObject& cube = Box("cube", {0.95f, 0, 0}, Body::kinematic);
    Record(wall);
    Frames(1);
    ASSERT_EQ(CountIn("wall.collision(cube)"), 1);
    struct Case {
        const char* label;
        // spoil makes the size or scale bad and mend restores it. mend is empty where the setter
        // itself refuses the value, as nothing has changed then.
        std::function<void()> spoil;
        std::function<void()> mend;
        const char* logged;
        bool endsContact;  // otherwise the object keeps its last good shape and pose
    };
    auto* box = cube.GetComponent<BoxCollider>();
    const Case cases[] = {
        {"zero scale",
         [&] {
             cube.transform().SetLocalScale({0, 0, 0});
         },
         [&] {
             cube.transform().SetLocalScale({1, 1, 1});
         },
         "no usable size", true},
        {"flat scale",
         [&] {
             // A single zero axis is enough to leave the box without a usable size.
             cube.transform().SetLocalScale({1, 0, 1});
         },
         [&] {
             cube.transform().SetLocalScale({1, 1, 1});
         },
         "no usable size", true},
        {"NaN scale",
         [&] {
             // NaN in the scale counts as a bad pose, not as a missing size, so the old shape
             // stays and the contact never breaks.
             cube.transform().SetLocalScale({1, kNaN, 1});
         },
         [&] {
             cube.transform().SetLocalScale({1, 1, 1});
         },
         "unusable pose", false},
        {"zero size",
         [&] {
             box->SetSize({0, 1, 1});
         },
         [&] {
             box->SetSize({1, 1, 1});
         },
         "no usable size", true},
        {"NaN size",
         [&] {
             box->SetSize({kNaN, 1, 1});
         },
         [] {}, "refused", false},
        {"negative size",
         [&] {
             box->SetSize({-1, 1, 1});
         },
         [] {}, "refused", false},
    };
    // A running total, as the journal is not cleared between cases: 2 after the zero scale, 3
    // after the flat one, still 3 after NaN, 4 after the zero size, and 4 to the end.
    int enters = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        c.spoil();
        Frames(2);
        EXPECT_TRUE(log.Contains(c.logged)) << ::testing::PrintToString(log.lines);
        c.mend();
        Frames(2);
        if (c.endsContact) ++enters;  // the contact ended and began again
        EXPECT_EQ(CountIn("wall.collision(cube)"), enters);
        EXPECT_EQ(world.touchingPairCount(), 1u);
    }
    EXPECT_EQ(box->size(), Vec3::One());
}

TEST_F(PhysicsBadInputTest, BrokenMeshesAreRefused) {
    // Fills the mesh without any check, so the fault reaches the collider exactly as the case
    // wrote it.
    auto mesh = [](std::vector<Vec3> positions, std::vector<std::uint32_t> indices) {
        auto m = std::make_shared<Mesh>();
        m->name = "bad";
        m->positions = std::move(positions);
        m->indices = std::move(indices);
        return MeshPtr(m);
    };
    struct Case {
        const char* label;
        MeshPtr mesh;
        const char* logged;
    };
    const Case cases[] = {
        {"no mesh", nullptr, "no mesh set"},
        {"empty", mesh({}, {}), "no triangles"},
        {"index out of range", mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 7}), "outside"},
        {"ragged indices", mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2, 0}), "multiple of 3"},
        {"NaN position", mesh({{0, 0, 0}, {kNaN, 0, 0}, {0, 1, 0}}, {0, 1, 2}), "not usable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        GameObject& go = Object(c.label, {0, 0, 0});
        go.AddComponent<MeshCollider>(c.mesh);
        Frames(1);
        EXPECT_TRUE(log.Contains(c.logged)) << ::testing::PrintToString(log.lines);
        EXPECT_EQ(world.objectCount(), 0u);
        RaycastHit hit;
        // The ray passes through (0.2, 0.2), inside the triangle (0,0), (1,0), (0,1). The ragged
        // mesh begins with that whole triangle, so building only its good part would give a hit.
        EXPECT_FALSE(Physics::Raycast({0.2f, 0.2f, -1}, {0, 0, 1}, hit));
        Destroy(go);
        Frames(1);
    }
}

TEST_F(PhysicsBadInputTest, RaycastRefusesUnusableRays) {
    Box("box", {0, 0, 5});
    struct Case {
        const char* label;
        Vec3 origin, direction;
        float length;
    };
    // The last case aims straight at the box, so ignoring its NaN length would give a hit.
    const Case cases[] = {
        {"NaN origin", {kNaN, 0, 0}, {0, 0, 1}, Physics::kInfinity},
        {"infinite direction", {0, 0, 0}, {0, 0, kInf}, Physics::kInfinity},
        {"zero direction", {0, 0, 0}, {0, 0, 0}, Physics::kInfinity},
        {"NaN length", {0, 0, 0}, {0, 0, 1}, kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        RaycastHit hit;
        EXPECT_FALSE(Physics::Raycast(c.origin, c.direction, hit, c.length));
        EXPECT_TRUE(log.Contains("Raycast refused"));
    }
    RaycastHit hit;
    // Only a direction of exactly zero is refused in the table above. This one, a millionth long,
    // must still reach the box face at z = 4.5.
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1e-6f}, hit)) << "a short direction is fine";
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, -1.0f));
}

}  // namespace
}  // namespace physics_test
