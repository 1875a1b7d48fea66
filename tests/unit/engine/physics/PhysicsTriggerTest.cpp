// Trigger entries: who hears them, with which argument, and that nothing collides with a
// trigger or hits it with a ray.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "engine/physics/Physics.h"

namespace physics_test {
namespace {

using ::testing::ElementsAre;

// Drives boxes and spheres through trigger colliders and checks the callbacks that come out. Each
// test builds its objects with the fixture's helpers, gives them a Recorder, moves them by hand or
// by velocity, and runs fixed steps. The recorders share one journal, so a test can check the
// order of lines as well as their number.
class PhysicsTriggerTest : public PhysicsFixture {};

TEST_F(PhysicsTriggerTest, EnteringObjectAndTriggerBothHearOncePerEntry) {
    GameObject& zone = Box("zone", {0, 0, 0}, Body::none, {2, 2, 2});
    zone.GetComponent<Collider>()->SetIsTrigger(true);
    Recorder& z = Record(zone);
    GameObject& cube = Box("cube", {5, 0, 0}, Body::kinematic);
    Recorder& c = Record(cube);
    Frames(2);
    // The cube now spans x 0.7 to 1.7 and overlaps the zone, which ends at x = 1, by 0.3. Three
    // frames in that place must still give one entry.
    cube.transform().SetPosition({1.2f, 0, 0});
    Frames(3);
    EXPECT_THAT(journal, ElementsAre("cube.trigger(zone)", "zone.trigger(cube)"));
    EXPECT_TRUE(z.collisions.empty());
    EXPECT_TRUE(c.collisions.empty());
    cube.transform().SetPosition({5, 0, 0});
    // One step apart is needed for the next overlap to count as a new entry.
    Frames(1);
    cube.transform().SetPosition({0, 0, 0});
    Frames(1);
    EXPECT_EQ(CountIn("zone.trigger(cube)"), 2) << "a second entry after leaving";
}

TEST_F(PhysicsTriggerTest, DynamicBodyPassesThroughAndRaysIgnoreTriggers) {
    GameObject& zone = Box("zone", {0, 0, 0}, Body::none, {1, 4, 4});
    zone.GetComponent<Collider>()->SetIsTrigger(true);
    Record(zone);
    GameObject& ball = Sphere("ball", {-2, 0, 0}, 0.25f, Body::dynamic);
    Record(ball);
    auto* rb = ball.GetComponent<Rigidbody>();
    rb->SetVelocity({10, 0, 0});
    Frames(30);
    EXPECT_EQ(CountIn("ball.trigger(zone)"), 1);
    EXPECT_EQ(CountIn("zone.trigger(ball)"), 1);
    EXPECT_NEAR(rb->velocity().x, 10.0f, 1e-3f) << "a trigger does not push back";
    // From x = -2 the ball must travel over 5 units, right through the zone.
    EXPECT_GT(ball.transform().position().x, 3.0f);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({-5, 0, 0}, {1, 0, 0}, hit, 4.0f))
        << "only the trigger lies within 4";
}

TEST_F(PhysicsTriggerTest, TriggerOnABodyRidesWithIt) {
    GameObject& carrier = Sphere("carrier", {-3, 0, 0}, 0.25f, Body::dynamic);
    auto& sensor = carrier.AddComponent<SphereCollider>(1.0f);
    sensor.SetIsTrigger(true);
    Record(carrier);
    // The post's underside is at y = 0.7, between the body's reach of 0.25 and the sensor's 1.0.
    GameObject& post = Box("post", {0, 1.2f, 0});  // above the path: only the sensor reaches it
    Record(post);
    EXPECT_EQ(sensor.attachedRigidbody(), carrier.GetComponent<Rigidbody>());
    carrier.GetComponent<Rigidbody>()->SetVelocity({5, 0, 0});
    Frames(40);
    EXPECT_EQ(CountIn("post.trigger(carrier)"), 1);
    EXPECT_EQ(CountIn("carrier.trigger(post)"), 1);
    EXPECT_EQ(CountIn("post.collision(carrier)"), 0);
}

}  // namespace
}  // namespace physics_test
