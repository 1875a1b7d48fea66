// Ray casts: texture coordinates on a rotated, scaled, textured quad, layer masks, the kind
// of the hit collider, and rays that start inside a collider.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "PhysicsTestSupport.h"
#include "engine/physics/Physics.h"

namespace physics_test {
namespace {

// A unit quad in the local XY plane facing -Z, UVs from (0, 0) at the bottom-left corner to
// (1, 1) at the top-right; the second triangle is listed first so triangle order matters.
MeshPtr Quad() {
    auto m = std::make_shared<Mesh>();
    m->name = "quad";
    m->positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    m->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Both triangles share the diagonal from corner 0 to corner 2. Triangle 0 covers the half
    // where local x > y, triangle 1 the other half, and both are wound so that the cross product
    // of their edges points to -Z.
    m->indices = {0, 2, 1, 0, 3, 2};
    return m;
}

class RaycastTest : public PhysicsFixture {
protected:
    // Adds a quad with no rigid body. Tests cast at it straight away, with no frame or
    // SyncTransforms in between.
    GameObject& Picture(const Vec3& position, const Quat& rotation, const Vec3& scale) {
        GameObject& go = Object("picture", position);
        go.transform().SetRotation(rotation);
        go.transform().SetLocalScale(scale);
        go.AddComponent<MeshCollider>(Quad());
        return go;
    }
};

// Picks points in the quad's local space and carries them to world space, so the expected texture
// coordinate is local + 0.5 whatever the rotation and scale: (0.25, -0.4) must read (0.75, 0.1).
TEST_F(RaycastTest, RotatedScaledQuadReportsInterpolatedTextureCoordinates) {
    GameObject& quad = Picture({1, 2, 3}, Quat::Euler(70, 30, 10), {4, 2, 1});
    const Transform& t = quad.transform();
    const Vec3 normal = t.TransformDirection({0, 0, -1});
    struct Case {
        Vec2 local;  // point on the quad, in its local XY plane
        bool fromBehind;
    };
    // No point lies on the diagonal x = y, where either triangle could answer; the first is only
    // just off it. Both halves are hit, and the last case repeats the upper-left half from the
    // back.
    const Case cases[] = {{{0.05f, -0.05f}, false},
                          {{0.25f, -0.4f}, false},
                          {{-0.45f, 0.45f}, false},
                          {{0.49f, 0.1f}, false},
                          {{-0.3f, -0.2f}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "local (" << c.local.x << ", " << c.local.y << ")");
        Vec3 target = t.TransformPoint({c.local.x, c.local.y, 0});
        Vec3 side = c.fromBehind ? normal * -1.0f : normal;
        Vec3 origin = target + side * 6.0f;
        RaycastHit hit;
        // The direction passed is 6 long, not a unit vector, yet the distance must come back as 6
        // world units and not as a fraction of that vector.
        ASSERT_TRUE(Physics::Raycast(origin, target - origin, hit));
        EXPECT_EQ(hit.colliderKind, ColliderKind::mesh);
        EXPECT_EQ(hit.gameObject, &quad);
        EXPECT_EQ(hit.collider, quad.GetComponent<Collider>());
        EXPECT_NEAR(hit.textureCoord.x, c.local.x + 0.5f, 1e-4f);
        EXPECT_NEAR(hit.textureCoord.y, c.local.y + 0.5f, 1e-4f);
        EXPECT_NEAR(Distance(hit.point, target), 0.0f, 1e-4f);
        EXPECT_NEAR(hit.distance, 6.0f, 1e-4f);
        EXPECT_NEAR(Dot(hit.normal, side), 1.0f, 1e-4f) << "the normal faces the ray's origin";
        // Triangle 0 is the x > y half, as listed in Quad().
        EXPECT_EQ(hit.triangleIndex, c.local.x > c.local.y ? 0 : 1);
    }
}

// The ray goes straight up and meets the quad at 5, then the floor's underside at 8 - 0.5 = 7.5.
// The layer, mask and length of each case decide which of the two answers, if any.
TEST_F(RaycastTest, LayerMaskAndLengthChooseWhatIsHit) {
    GameObject& quad = Picture({0, 5, 0}, Quat::Euler(90, 0, 0), {10, 10, 1});  // hit from behind
    GameObject& floor = Box("floor", {0, 8, 0}, Body::none, {10, 1, 10});
    const Vec3 origin{0.5f, 0, 0.5f}, up{0, 1, 0};
    struct Case {
        const char* label;
        int quadLayer;
        std::uint32_t mask;
        float length;
        GameObject* expected;
    };
    // Every layer bit except bit 8, so a quad moved to layer 8 drops out while the floor stays in.
    const std::uint32_t notLayer8 = Physics::kAllLayers & ~(1u << 8);
    const Case cases[] = {
        {"quad in front", 0, Physics::kDefaultRaycastLayers, Physics::kInfinity, &quad},
        {"quad masked out", 8, notLayer8, Physics::kInfinity, &floor},
        {"quad on layer 2, default mask", Physics::kIgnoreRaycastLayer,
         Physics::kDefaultRaycastLayers, Physics::kInfinity, &floor},
        {"quad on layer 2, asked for", Physics::kIgnoreRaycastLayer, 1u << 2, Physics::kInfinity,
         &quad},
        {"too short for either", 0, Physics::kAllLayers, 4.9f, nullptr},
        {"floor within reach", 8, notLayer8, 7.55f, &floor},
        {"floor just out of reach", 8, notLayer8, 7.45f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // No frame runs after the change, so the cast must see the new layer at once.
        quad.SetLayer(c.quadLayer);
        RaycastHit hit;
        bool got = Physics::Raycast(origin, up, hit, c.length, c.mask);
        ASSERT_EQ(got, c.expected != nullptr);
        if (!got) continue;
        EXPECT_EQ(hit.gameObject, c.expected);
        if (c.expected == &floor) {
            EXPECT_EQ(hit.colliderKind, ColliderKind::box);
            EXPECT_NEAR(hit.distance, 7.5f, 1e-4f);
            EXPECT_NEAR(hit.normal.y, -1.0f, 1e-5f);
            // A box has no triangles to name, so the index is -1.
            EXPECT_EQ(hit.triangleIndex, -1);
        } else {
            EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
            // The ray is 0.5 off the centre of a quad 10 wide: 0.5 / 10 + 0.5 = 0.55.
            EXPECT_NEAR(hit.textureCoord.x, 0.55f, 1e-4f);
        }
    }
}

TEST_F(RaycastTest, RayStartingInsideAColliderSkipsIt) {
    // The colour reader's ray: from a cube's centre along its up axis to the picture above.
    GameObject& cube = Box("cube", {0, 0, 0}, Body::kinematic, {0.8f, 0.8f, 0.8f});
    // The tilt sends the ray 30 degrees off vertical, so it meets the picture's plane about 2.3
    // units sideways, well inside its half width of 10.
    cube.transform().SetRotation(Quat::Euler(0, 0, 30));
    // A second collider around the same start point, so the ray has to skip two at once.
    GameObject& ball = Sphere("ball", {0, 0, 0}, 2.0f, Body::none);
    GameObject& quad = Picture({0, 4, 0}, Quat::Euler(90, 0, 0), {20, 20, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(cube.transform().position(), cube.transform().up(), hit));
    EXPECT_EQ(hit.gameObject, &quad);
    ball.SetActive(false);
    cube.SetActive(false);
    // This ray starts outside both, below the ball's lowest point at y = -2, so either collider
    // would block it if it were still in the world.
    ASSERT_TRUE(Physics::Raycast({0, -3, 0}, {0, 1, 0}, hit));
    EXPECT_EQ(hit.gameObject, &quad) << "switched-off colliders leave the world at once";
}

// Checks both ways a transform change reaches the colliders, an explicit SyncTransforms and a
// fixed step, for each kind of body.
TEST_F(RaycastTest, CollidersMovedByGameCodeAreHitWhereTheyAre) {
    struct Case {
        const char* label;
        Body body;
    };
    for (Case c : {Case{"static", Body::none}, Case{"kinematic", Body::kinematic},
                   Case{"dynamic", Body::dynamic}}) {
        SCOPED_TRACE(c.label);
        GameObject& box = Box(c.label, {0, 0, 0}, c.body);
        Frames(1);
        box.transform().SetPosition({0, 0, 10});
        box.transform().SetLocalScale({1, 1, 3});
        RaycastHit hit;
        // Without a step since the move, this call brings the collider up to date. At its old
        // place the box would surround the ray's origin and be skipped.
        Physics::SyncTransforms();
        ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
        // The z scale of 3 makes the half depth 1.5, so the near face is at 10 - 1.5 = 8.5; after
        // the second move it is at 20 - 1.5 = 18.5.
        EXPECT_NEAR(hit.distance, 8.5f, 1e-4f);
        Frames(1);  // the fixed step syncs as well
        box.transform().SetPosition({0, 0, 20});
        Frames(1);
        ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
        EXPECT_NEAR(hit.distance, 18.5f, 1e-4f);
        // The next case puts its box on the same line, so this one has to be gone first.
        Destroy(box);
        Frames(1);
    }
}

TEST_F(RaycastTest, SphereAndCapsuleHitsReportKindAndSurface) {
    GameObject& ball = Sphere("ball", {0, 0, 5}, 1.0f, Body::none);
    GameObject& pill = Object("pill", {3, 0, 5});
    pill.AddComponent<CapsuleCollider>(0.5f, 3.0f, CapsuleDirection::x);
    // The length along x keeps its scale of 1 and stays 3. With the radius grown to 1, the
    // straight part shrinks to 3 - 2 * 1 = 1 unit, centred on x = 3.
    pill.transform().SetLocalScale({1, 2, 1});  // radius follows the larger of y and z: 1
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject, &ball);
    EXPECT_EQ(hit.colliderKind, ColliderKind::sphere);
    EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-5f);
    ASSERT_TRUE(Physics::Raycast({3.2f, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.colliderKind, ColliderKind::capsule);
    EXPECT_NEAR(hit.distance, 4.0f, 1e-4f)
        << "the capsule's cylinder spans x 2.5..3.5 with radius 1";
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-5f);
    // The cap's centre is at x = 3.5, so this ray passes 0.7 beside it and meets the surface
    // sqrt(1 - 0.49), about 0.714, before z = 5, at a distance of about 4.286.
    ASSERT_TRUE(Physics::Raycast({4.2f, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 5.0f - std::sqrt(1.0f - 0.7f * 0.7f), 1e-4f) << "on the end cap";
}

}  // namespace
}  // namespace physics_test
