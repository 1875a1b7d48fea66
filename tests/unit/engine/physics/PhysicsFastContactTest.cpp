// Small fast spheres against boxes: every touch reports one OnCollisionEnter on both sides,
// also when the touch begins and ends inside one fixed step, and the callback reads the
// velocity the sphere came in with.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestSupport.h"

namespace physics_test {
namespace {

// The game's bounce rule: mirror the velocity read in the callback about the contact normal.
class Mirror : public Component {
public:
    std::vector<Vec3> seen;
    void OnCollisionEnter(const Collision& c) override {
        auto* rb = gameObject().GetComponent<Rigidbody>();
        Vec3 v = rb->velocity();
        seen.push_back(v);
        Vec3 n = c.contacts[0].normal;
        rb->SetVelocity(v - n * (2 * Dot(v, n)));
    }
};

enum class Target { staticWall, kinematicRow };

struct ShotCase {
    Target target;
    float speed;       // units/s
    float angle;       // degrees from the wall's normal, in the XZ plane
    float phase;       // fraction of one step's travel added to the start distance
    float bounciness;  // of both sides
};

std::string Describe(const ShotCase& c) {
    return std::string(c.target == Target::staticWall ? "wall" : "row") + " speed " +
           std::to_string(c.speed) + " angle " + std::to_string(c.angle) + " phase " +
           std::to_string(c.phase) + " bounciness " + std::to_string(c.bounciness);
}

class PhysicsFastContactTest : public PhysicsFixture {
protected:
    // Fires a 0.2 sphere at the face x = 1.55 of the target (a wall, or a row of 0.9 cubes one
    // unit apart along z, the middle one centred at z = 0) so that it would reach the face
    // centre of the middle cube. Each side hears exactly one enter, the sphere reads its
    // incoming velocity there and leaves the way it came.
    void Fire(const ShotCase& c) {
        SCOPED_TRACE(Describe(c));
        auto material = std::make_shared<PhysicMaterial>(PhysicMaterial{"m", c.bounciness, 0});
        std::vector<Recorder*> targets;
        std::vector<GameObject*> made;
        if (c.target == Target::staticWall) {
            GameObject& wall = Box("wall", {2, 0, 0}, Body::none, {0.9f, 2, 12});
            made.push_back(&wall);
        } else {
            for (int k = -5; k <= 5; ++k)
                made.push_back(&Box("cube", {2, 0, static_cast<float>(k)}, Body::kinematic,
                                    {0.9f, 0.9f, 0.9f}));
        }
        for (GameObject* m : made) {
            m->GetComponent<Collider>()->SetSharedMaterial(material);
            targets.push_back(&Record(*m));
        }
        const float a = c.angle * kDeg2Rad;
        const Vec3 dir{std::cos(a), 0, std::sin(a)};
        const float contactX = 1.55f - 0.2f;
        const float step = c.speed * Time::fixedDeltaTime;
        const float back = 1.0f + c.phase * step;  // distance along dir to the touch
        GameObject& ball = Sphere("ball", Vec3{contactX, 0, 0} - dir * back, 0.2f, Body::dynamic);
        ball.GetComponent<Collider>()->SetSharedMaterial(material);
        auto* rb = ball.GetComponent<Rigidbody>();
        rb->SetConstraints(RigidbodyConstraints::freezePositionY |
                           RigidbodyConstraints::freezeRotation);
        Recorder& self = Record(ball);
        auto& mirror = ball.AddComponent<Mirror>();
        rb->SetVelocity(dir * c.speed);
        const int frames = static_cast<int>(std::ceil(2.5f / step)) + 2;
        Frames(frames);
        int targetEnters = 0;
        for (Recorder* t : targets) targetEnters += static_cast<int>(t->collisions.size());
        EXPECT_EQ(self.collisions.size(), 1u);
        EXPECT_EQ(targetEnters, 1);
        if (c.target == Target::kinematicRow) {
            EXPECT_EQ(targets[5]->collisions.size(), 1u) << "the middle cube";
        }
        if (mirror.seen.size() == 1) {
            EXPECT_NEAR(mirror.seen[0].x, dir.x * c.speed, 1e-3f) << "the incoming velocity";
            EXPECT_NEAR(mirror.seen[0].z, dir.z * c.speed, 1e-3f);
        }
        if (self.collisions.size() == 1) {
            const Collision& hit = self.collisions[0];
            EXPECT_NEAR(hit.relativeVelocity.x, dir.x * c.speed, 1e-3f);
            EXPECT_LT(hit.contacts[0].normal.x, -0.99f) << "from the face towards the sphere";
        }
        EXPECT_LT(rb->velocity().x, 0.0f) << "sent back";
        EXPECT_EQ(world.touchingPairCount(), 0u);
        Destroy(ball);
        for (GameObject* m : made) Destroy(*m);
        Frames(1);
        journal.clear();
    }
};

TEST_F(PhysicsFastContactTest, EveryShotAtAFaceReportsOneEnterOnBothSides) {
    for (Target target : {Target::staticWall, Target::kinematicRow})
        for (float speed : {3.0f, 5.0f, 7.0f, 10.0f})
            for (float angle : {0.0f, 30.0f, 60.0f})
                for (float phase : {0.0f, 0.3f, 0.55f, 0.9f})
                    for (float bounciness : {0.0f, 1.0f})
                        Fire({target, speed, angle, phase, bounciness});
}

TEST_F(PhysicsFastContactTest, CornerGrazedWithinOneStepIsReported) {
    // The sphere's path cuts the corner of a 0.9 box by `depth`: the touch lasts less than a
    // step at these speeds, and neither step's start sees the two touching.
    struct Case {
        Body body;
        float speed;
        float depth;
    };
    // Box edges are rounded by the 0.04 collision margin, which takes about 0.017 off a
    // corner along its diagonal: the depths are measured from the sharp corner.
    const Case cases[] = {{Body::none, 10, 0.025f},
                          {Body::kinematic, 10, 0.025f},
                          {Body::kinematic, 10, 0.04f},
                          {Body::none, 6, 0.03f},
                          {Body::kinematic, 4, 0.025f}};
    for (const Case& c : cases) {
        for (float phase : {0.0f, 0.25f, 0.5f, 0.75f}) {
            SCOPED_TRACE(::testing::Message() << "speed " << c.speed << " depth " << c.depth
                                              << (c.body == Body::none ? " static" : " kinematic")
                                              << " phase " << phase);
            GameObject& box = Box("box", {0, 0, 0}, c.body, {0.9f, 0.9f, 0.9f});
            Recorder& boxSide = Record(box);
            // Moving along +x past the corner (0.45, 0.45) in the XZ plane, diagonally off it.
            const Vec3 dir = Vec3{1, 0, -1}.Normalized();
            const Vec3 corner{0.45f, 0, 0.45f};
            const Vec3 out = Vec3{1, 0, 1}.Normalized();
            const Vec3 closest = corner + out * (0.2f - c.depth);
            const float back = 1.0f + phase * c.speed * Time::fixedDeltaTime;
            GameObject& ball = Sphere("ball", closest - dir * back, 0.2f, Body::dynamic);
            auto* rb = ball.GetComponent<Rigidbody>();
            rb->SetConstraints(RigidbodyConstraints::freezePositionY |
                               RigidbodyConstraints::freezeRotation);
            Recorder& self = Record(ball);
            rb->SetVelocity(dir * c.speed);
            Frames(static_cast<int>(2.0f / (c.speed * Time::fixedDeltaTime)));
            EXPECT_EQ(self.collisions.size(), 1u);
            EXPECT_EQ(boxSide.collisions.size(), 1u);
            if (self.collisions.size() == 1) {
                const ContactPoint& p = self.collisions[0].contacts[0];
                EXPECT_GT(Dot(p.normal, out), 0.9f) << "from the corner towards the sphere";
            }
            Destroy(ball);
            Destroy(box);
            Frames(1);
        }
    }
}

}  // namespace
}  // namespace physics_test
