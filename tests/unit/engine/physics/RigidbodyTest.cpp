// Rigid bodies: force modes, constraints through bounces, pose write-back and teleports, and
// switching between dynamic and kinematic, and bodies switched off and on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "engine/time/Random.h"

namespace physics_test {
namespace {

// Checks how a body's velocity and its object's transform follow each other: small scenes are
// built, frames pass, and the result is compared with motion worked out by hand. Tests set
// velocities or forces, call Frames so that physics steps, then read the body and the transform; a
// check made before Frames looks at stored state, one made after it at what the step did. Bouncer
// acts from inside the contact callback and overwrites the velocity there. The expected numbers
// rest on one step of Time::fixedDeltaTime per frame.
class RigidbodyTest : public PhysicsFixture {};

TEST_F(RigidbodyTest, ForceModesChangeVelocityAsDocumented) {
    struct Case {
        const char* label;
        ForceMode mode;
        Vec3 expected;  // after one step, for (4, 0, 2) on a 2 kg body
    };
    const float dt = Time::fixedDeltaTime;
    // With a step of 0.02 s the x parts are 4 * 0.02 / 2 = 0.04 for force, 4 * 0.02 = 0.08 for
    // acceleration, 4 / 2 = 2 for impulse and 4 for velocityChange. The four differ, so a mode
    // mistaken for another shows up.
    const Case cases[] = {
        {"force", ForceMode::force, Vec3{4, 0, 2} * (dt / 2.0f)},
        {"acceleration", ForceMode::acceleration, Vec3{4, 0, 2} * dt},
        {"impulse", ForceMode::impulse, Vec3{2, 0, 1}},
        {"velocityChange", ForceMode::velocityChange, Vec3{4, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GameObject& go = Sphere(c.label, {0, 0, 0}, 0.5f, Body::dynamic);
        auto* rb = go.GetComponent<Rigidbody>();
        rb->SetMass(2.0f);
        rb->AddForce({4, 0, 2}, c.mode);
        Frames(1);
        Vec3 v = rb->velocity();
        EXPECT_NEAR(v.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-5f);
        // A second frame without a new AddForce: had the force been kept, the first case would now
        // read 0.08 instead of 0.04.
        Frames(1);
        EXPECT_NEAR(rb->velocity().x, c.expected.x, 1e-5f) << "a force lasts one step only";
        // The cases share the origin, so this sphere has to go before the next one is placed
        // there.
        Destroy(go);
        Frames(1);
    }
}

TEST_F(RigidbodyTest, GravityDragAndKinematicFlag) {
    GameObject& go = Sphere("ball", {0, 10, 0}, 0.5f, Body::dynamic);
    auto* rb = go.GetComponent<Rigidbody>();
    rb->SetUseGravity(true);
    // Ten steps of 0.02 s make 0.2 s of free fall, so y should be -1.962.
    Frames(10);
    EXPECT_NEAR(rb->velocity().y, -9.81f * 0.2f, 1e-3f);
    EXPECT_LT(go.transform().position().y, 10.0f) << "the pose is written back";
    rb->SetUseGravity(false);
    rb->SetVelocity({10, 0, 0});
    rb->SetDrag(2.0f);
    // Drag divides the velocity by 1 + drag * dt in each step: 10 / 1.04 is about 9.615.
    Frames(1);
    EXPECT_NEAR(rb->velocity().x, 10.0f / (1 + 2.0f * Time::fixedDeltaTime), 1e-3f);
    rb->SetIsKinematic(true);
    Vec3 stopped = go.transform().position();
    Frames(5);
    EXPECT_EQ(go.transform().position(), stopped) << "a kinematic body does not move by itself";
    EXPECT_EQ(rb->velocity(), Vec3{});
    rb->SetIsKinematic(false);
    // The body comes back at rest and needs a push. The drag of 2 still applies, so the check asks
    // for the direction and not for an exact distance.
    rb->AddForce({3, 0, 0}, ForceMode::velocityChange);
    Frames(1);
    EXPECT_GT(go.transform().position().x, stopped.x);
}

TEST_F(RigidbodyTest, MovingTheTransformTeleportsADynamicBodyAndKeepsItsVelocity) {
    GameObject& go = Sphere("ball", {0, 0, 0}, 0.5f, Body::dynamic);
    auto* rb = go.GetComponent<Rigidbody>();
    rb->SetVelocity({1, 0, 0});
    Frames(1);
    // One more step carries the ball on from the new place: 50 + 1 * 0.02 = 50.02. About 0.04
    // would mean the physics pose had overwritten the transform, and exactly 50 that the teleport
    // had stopped the ball.
    go.transform().SetPosition({50, 0, 0});
    Frames(1);
    EXPECT_NEAR(go.transform().position().x, 50.0f + Time::fixedDeltaTime, 1e-4f);
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-5f);
}

// The game's bounce rule, as the bouncing enemy applies it on every contact.
class Bouncer : public Component {
public:
    // Lower bound on the speed after a bounce; a faster ball keeps its speed, and zero turns the
    // bound off.
    float minSpeed = 6;
    int bounces = 0;
    Vec3 seen;  // the velocity read at the last contact
    void OnCollisionEnter(const Collision& c) override {
        auto* rb = gameObject().GetComponent<Rigidbody>();
        Vec3 v = rb->velocity();
        seen = v;
        float speed = v.Length();
        Vec3 d = v.Normalized();
        // One contact is picked at random, so the collision must carry at least one.
        Vec3 n = c.contacts[static_cast<std::size_t>(Random::Range(0, c.contactCount()))].normal;
        // Mirrors the direction about the contact plane, then restores the speed. For v = (5, 0,
        // 1) and n = (-1, 0, 0), Dot(d, n) is about -0.98, the x part flips and the result is (-5,
        // 0, 1). The sign of n does not matter, because n enters twice.
        rb->SetVelocity((d - n * (2 * Dot(d, n))) * std::max(speed, minSpeed));
        ++bounces;
    }
};

TEST_F(RigidbodyTest, BounceRuleInACallbackSeesTheApproachVelocity) {
    // Whatever the solver did in the step, the callback reads the velocity the ball came in
    // with, so mirroring it sends the ball away: no sliding along the wall, no second contact.
    for (float bounciness : {0.0f, 1.0f}) {
        SCOPED_TRACE(::testing::Message() << "bounciness " << bounciness);
        GameObject& wall = Box("wall", {0, 0, 0}, Body::none, {1, 4, 4});
        // With bounciness 0 the solver takes away the speed into the wall, with 1 it has already
        // turned it round, and mirroring that would send the ball back in. The callback has to
        // read x = 5 in both.
        wall.GetComponent<Collider>()->SetSharedMaterial(
            std::make_shared<PhysicMaterial>(PhysicMaterial{"wall", bounciness, 0.6f}));
        Recorder& hit = Record(wall);
        GameObject& ball = Sphere("ball", {-2, 0, 0.3f}, 0.25f, Body::dynamic);
        auto* rb = ball.GetComponent<Rigidbody>();
        auto& bouncer = ball.AddComponent<Bouncer>();
        // The ball's speed is about 5.1, so the default bound of 6 would raise it and spoil the
        // expected numbers.
        bouncer.minSpeed = 0;
        rb->SetVelocity({5, 0, 1});
        Frames(30);
        EXPECT_EQ(bouncer.bounces, 1);
        EXPECT_NEAR(bouncer.seen.x, 5.0f, 1e-4f);
        EXPECT_NEAR(bouncer.seen.z, 1.0f, 1e-4f);
        EXPECT_NEAR(rb->velocity().x, -5.0f, 1e-3f);
        EXPECT_NEAR(rb->velocity().z, 1.0f, 1e-3f);
        EXPECT_LT(ball.transform().position().x, -1.0f);
        ASSERT_EQ(hit.collisions.size(), 1u);
        EXPECT_NEAR(hit.collisions[0].relativeVelocity.x, -5.0f, 1e-4f) << "still wall minus ball";
        Destroy(wall);
        Destroy(ball);
        Frames(1);
    }
}

TEST_F(RigidbodyTest, SphereFrozenToTheHorizontalPlaneKeepsItsHeightThroughBounces) {
    // An arena of bouncy, frictionless walls with cubes of mixed heights inside, so some
    // contact normals tilt out of the plane.
    auto bouncy = std::make_shared<PhysicMaterial>(PhysicMaterial{"bouncy", 1.0f, 0.0f});
    std::vector<GameObject*> solids = {&Box("north", {0, 0, 6}, Body::none, {14, 2, 1}),
                                       &Box("south", {0, 0, -6}, Body::none, {14, 2, 1}),
                                       &Box("east", {6, 0, 0}, Body::none, {1, 2, 14}),
                                       &Box("west", {-6, 0, 0}, Body::none, {1, 2, 14})};
    // Heights run from -0.75 to -0.35 in steps of 0.1, below the ball's centre at 0.25.
    for (int i = -2; i <= 2; ++i)
        solids.push_back(
            &Box("cube", {i * 2.0f, -0.55f + 0.1f * static_cast<float>(i), 1.5f}, Body::kinematic));
    for (GameObject* s : solids) s->GetComponent<Collider>()->SetSharedMaterial(bouncy);
    GameObject& ball = Sphere("ball", {0.3f, 0.25f, -2}, 0.4f, Body::dynamic);
    auto* rb = ball.GetComponent<Rigidbody>();
    rb->SetUseGravity(true);
    rb->SetConstraints(RigidbodyConstraints::freezePositionY |
                       RigidbodyConstraints::freezeRotation);
    // The default bound of 6 stays on: a tilted normal turns part of the speed to y, where the
    // freeze drops it, and the next contact tops the ball up again.
    auto& bouncer = ball.AddComponent<Bouncer>();
    rb->SetVelocity({5, 3, 7});
    EXPECT_EQ(rb->velocity().y, 0.0f) << "a frozen axis reads zero";
    const float height = ball.transform().position().y;
    for (int frame = 0; frame < 400; ++frame) {
        Frames(1);
        // Exact equality on each frame, so even a rounding-sized drift in height fails.
        ASSERT_EQ(ball.transform().position().y, height) << "frame " << frame;
    }
    // Without this the height check could pass on a ball that hardly touched anything.
    EXPECT_GE(bouncer.bounces, 4);
    EXPECT_EQ(rb->velocity().y, 0.0f);
    Vec3 p = ball.transform().position();
    EXPECT_LT(std::fabs(p.x), 6.0f);
    EXPECT_LT(std::fabs(p.z), 6.0f) << "still inside the arena";
}

struct PauseCase {
    const char* label;
    std::function<void(GameObject& ball, bool on)> toggle;
    // Must be set when toggle reaches for the parent, since otherwise there is none to switch.
    bool underParent = false;  // the ball is a child of an object at the origin
    // GoogleTest finds this by argument lookup and prints the label in place of the raw bytes.
    friend void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.label; }
};

class RigidbodyPauseTest : public PhysicsFixture,
                           public ::testing::WithParamInterface<PauseCase> {};

// A moving, spinning body switched off and on again (and moved while off) moves on from the
// pose it was given, at the velocity it had.
TEST_P(RigidbodyPauseTest, KeepsItsVelocityAndTakesTheTransformPose) {
    const PauseCase& c = GetParam();
    GameObject& ball = Sphere("ball", {0, 0, 0}, 0.2f, Body::dynamic);
    if (c.underParent) ball.transform().SetParent(&Object("holder", {0, 0, 0}).transform());
    auto* rb = ball.GetComponent<Rigidbody>();
    // The spin is compared across the pause, so nothing may slow it meanwhile.
    rb->SetAngularDrag(0);
    rb->SetVelocity({4, 0, -3});
    rb->SetAngularVelocity({0, 90, 0});
    Frames(3);
    const Vec3 v = rb->velocity();
    const Vec3 w = rb->angularVelocity();
    ASSERT_NEAR(v.x, 4.0f, 1e-4f);
    c.toggle(ball, false);
    // Proves that the toggle really took the body out; otherwise the velocity checks would pass on
    // one that never stopped.
    ASSERT_FALSE(rb->isSimulated());
    EXPECT_NEAR(rb->velocity().x, v.x, 1e-5f) << "read while off";
    Frames(5);
    // Moved while off, so the body has to read the transform when it returns: one step later x is
    // 10 + 4 * 0.02 = 10.08 and z is 10 - 3 * 0.02 = 9.94.
    ball.transform().SetPosition({10, 0, 10});
    c.toggle(ball, true);
    ASSERT_TRUE(rb->isSimulated());
    EXPECT_NEAR(rb->velocity().x, v.x, 1e-5f) << "read before the first step";
    Frames(1);
    EXPECT_NEAR(rb->velocity().x, v.x, 1e-4f);
    EXPECT_NEAR(rb->velocity().z, v.z, 1e-4f);
    EXPECT_NEAR(rb->angularVelocity().y, w.y, 1e-2f);
    Vec3 p = ball.transform().position();
    EXPECT_NEAR(p.x, 10 + v.x * Time::fixedDeltaTime, 1e-4f) << "from the re-activation pose";
    EXPECT_NEAR(p.z, 10 + v.z * Time::fixedDeltaTime, 1e-4f);
    Frames(9);
    EXPECT_NEAR(ball.transform().position().x, 10 + v.x * 10 * Time::fixedDeltaTime, 1e-3f);
}

// The labels become test names, so they may hold only letters, digits and underscores and must
// differ.
INSTANTIATE_TEST_SUITE_P(
    Ways, RigidbodyPauseTest,
    ::testing::Values(
        PauseCase{"DeactivateObject", [](GameObject& b, bool on) { b.SetActive(on); }},
        PauseCase{"DisableRigidbody",
                  [](GameObject& b, bool on) { b.GetComponent<Rigidbody>()->SetEnabled(on); }},
        PauseCase{"DisableRigidbodyAndCollider",
                  [](GameObject& b, bool on) {
                      // The collider goes first both ways, so on the way back the shape is there
                      // before the body.
                      b.GetComponent<Collider>()->SetEnabled(on);
                      b.GetComponent<Rigidbody>()->SetEnabled(on);
                  }},
        PauseCase{
            "DeactivateParent",
            [](GameObject& b, bool on) { b.transform().parent()->gameObject().SetActive(on); },
            true}),
    [](const ::testing::TestParamInfo<PauseCase>& info) { return info.param.label; });

TEST_F(RigidbodyTest, BouncingBodySwitchedOffMidFlightStillBouncesAfterwards) {
    // A wall ahead: after the pause the body reaches it and reports the contact with the
    // velocity it came in with.
    GameObject& wall = Box("wall", {3, 0, 0}, Body::none, {1, 4, 4});
    GameObject& ball = Sphere("ball", {0, 0, 0}, 0.2f, Body::dynamic);
    Recorder& hits = Record(ball);
    auto* rb = ball.GetComponent<Rigidbody>();
    rb->SetVelocity({5, 0, 0});
    // Five frames at 5 per second cover about 0.5, well short of the wall centred at 3.
    Frames(5);
    ball.SetActive(false);
    Frames(10);
    ball.SetActive(true);
    Frames(30);
    ASSERT_EQ(hits.collisions.size(), 1u);
    // The recorder sits on the ball, so the value is ball minus wall, 5 - 0, the opposite sign to
    // a recorder on the wall.
    EXPECT_NEAR(hits.collisions[0].relativeVelocity.x, 5.0f, 1e-3f);
    (void)wall;
}

TEST_F(RigidbodyTest, CloneOfAMovingBodyStartsWithItsCurrentVelocity) {
    // The original bounced off a wall since its velocity was last set: the clone takes the
    // velocity it has now, not the one it was given.
    Box("wall", {2, 0, 0}, Body::none, {1, 4, 4})
        .GetComponent<Collider>()
        ->SetSharedMaterial(std::make_shared<PhysicMaterial>(PhysicMaterial{"bouncy", 1, 0}));
    GameObject& ball = Sphere("ball", {0, 0, 0}, 0.2f, Body::dynamic);
    auto* rb = ball.GetComponent<Rigidbody>();
    rb->SetVelocity({5, 0, 0});
    Frames(30);
    const Vec3 v = rb->velocity();
    ASSERT_LT(v.x, -1.0f) << "bounced back";
    // Placed 5 higher, clear of the original. Its velocity is checked before a step, then through
    // the distance one step covers.
    GameObject& clone = Instantiate(ball, Vec3{0, 5, 0}, Quat::Identity());
    auto* copy = clone.GetComponent<Rigidbody>();
    EXPECT_NEAR(copy->velocity().x, v.x, 1e-4f);
    Frames(1);
    EXPECT_NEAR(clone.transform().position().x, v.x * Time::fixedDeltaTime, 1e-4f);
}

}  // namespace
}  // namespace physics_test
