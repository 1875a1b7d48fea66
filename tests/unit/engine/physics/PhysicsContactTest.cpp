// Which pairs report OnCollisionEnter, how often, with which contact data, and what happens
// when callbacks destroy or switch off the objects involved.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <set>

#include "PhysicsTestSupport.h"
#include "engine/scene/Scene.h"

namespace physics_test {
namespace {

using ::testing::Contains;
using ::testing::Not;

// Checks when touching colliders get OnCollisionEnter, what the Collision holds, and what ends a
// contact. The tests place shapes that barely overlap, step the engine with Frames, and read the
// recorders' collisions, the shared journal of "receiver.collision(other)" entries and the world's
// count of touching pairs. The journal adds up over a test, so expected counts are running totals
// unless it is cleared. Three parameterised suites run one test body over a table of pair kinds,
// callback actions or ways to end a contact, and each case's label becomes the test's name.
struct PairCase {
    const char* label;
    Body lower;
    Body upper;
    bool reports;
    friend void PrintTo(const PairCase& c, std::ostream* os) { *os << c.label; }
};

class PhysicsPairTest : public PhysicsFixture, public ::testing::WithParamInterface<PairCase> {};

// Two unit boxes overlapping by 0.05 along y, the upper one given the second kind.
TEST_P(PhysicsPairTest, ReportsBothSidesOnceWithNormalsPointingAtTheReceiver) {
    const PairCase& c = GetParam();
    GameObject& lower = Box("lower", {0, 0, 0}, c.lower);
    GameObject& upper = Box("upper", {0, 0.95f, 0}, c.upper);
    Recorder& low = Record(lower);
    Recorder& up = Record(upper);
    // The boxes go on overlapping for three frames, so a repeated enter would show up as a second
    // collision.
    Frames(3);
    if (!c.reports) {
        // Both boxes have recorders, so an empty journal means that neither side was called.
        EXPECT_TRUE(journal.empty()) << ::testing::PrintToString(journal);
        return;
    }
    ASSERT_EQ(low.collisions.size(), 1u) << ::testing::PrintToString(journal);
    ASSERT_EQ(up.collisions.size(), 1u);
    const Collision& fromLow = low.collisions[0];
    const Collision& fromUp = up.collisions[0];
    // Each side is told about the other: what the lower box received names the upper one.
    EXPECT_EQ(fromLow.gameObject, &upper);
    EXPECT_EQ(fromUp.gameObject, &lower);
    EXPECT_EQ(fromLow.collider, upper.GetComponent<Collider>());
    // Comparing with GetComponent lets the same check serve a static partner, which has no
    // Rigidbody to name.
    EXPECT_EQ(fromLow.rigidbody, upper.GetComponent<Rigidbody>());
    EXPECT_EQ(fromUp.rigidbody, lower.GetComponent<Rigidbody>());
    ASSERT_GT(fromLow.contactCount(), 0);
    ASSERT_GT(fromUp.contactCount(), 0);
    for (const ContactPoint& p : fromUp.contacts) {
        EXPECT_GT(p.normal.y, 0.99f) << "from the lower box towards the upper one";
        // The lower box ends at y = 0.5 and the upper one begins at 0.95 - 0.5 = 0.45. The middle
        // is 0.475, and the tolerance admits a point on either face.
        EXPECT_NEAR(p.point.y, 0.475f, 0.05f);
    }
    for (const ContactPoint& p : fromLow.contacts) EXPECT_LT(p.normal.y, -0.99f);
}

// The fields give the lower box first, while the labels name the upper one first:
// KinematicOnStatic is a kinematic box on a static one. GoogleTest takes only letters, digits and
// underscores in these names, so the labels have no spaces.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PhysicsPairTest,
    ::testing::Values(PairCase{"KinematicOnStatic", Body::none, Body::kinematic, true},
                      PairCase{"StaticOnKinematic", Body::kinematic, Body::none, true},
                      PairCase{"KinematicOnDynamic", Body::dynamic, Body::kinematic, true},
                      PairCase{"DynamicOnStatic", Body::none, Body::dynamic, true},
                      PairCase{"DynamicOnDynamic", Body::dynamic, Body::dynamic, true},
                      PairCase{"StaticOnStatic", Body::none, Body::none, false},
                      PairCase{"KinematicOnKinematic", Body::kinematic, Body::kinematic, false}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.label; });

class PhysicsContactTest : public PhysicsFixture {};

TEST_F(PhysicsContactTest, EnterFiresOncePerTouchingStreak) {
    GameObject& wall = Box("wall", {0, 0, 0});
    GameObject& mover = Box("mover", {3, 0, 0}, Body::kinematic);
    Record(wall);
    Record(mover);
    // Unit boxes touch once their centres are less than 1 apart: x = 0.98 overlaps by 0.02, and x
    // = 3 leaves a wide gap.
    auto moveTo = [&](float x, int frames) {
        mover.transform().SetPosition({x, 0, 0});
        Frames(frames);
    };
    moveTo(3, 2);
    EXPECT_TRUE(journal.empty());
    moveTo(0.98f, 1);
    moveTo(0.95f, 3);  // still touching, moving deeper
    EXPECT_EQ(CountIn("wall.collision(mover)"), 1);
    EXPECT_EQ(CountIn("mover.collision(wall)"), 1);
    moveTo(3, 3);
    moveTo(0.97f, 2);
    EXPECT_EQ(CountIn("wall.collision(mover)"), 2) << "a new streak after separating";
    EXPECT_EQ(CountIn("mover.collision(wall)"), 2);
    // Both boxes record, but the pair is counted once, not once for each side.
    EXPECT_EQ(world.touchingPairCount(), 1u);
}

TEST_F(PhysicsContactTest, GrowingCapsuleTouchesMoreCubesFrameByFrame) {
    // A 9 × 9 grid of kinematic cubes of size 0.8 one unit apart, and the game's cylinder: a
    // static capsule of radius 0.5 whose horizontal scale grows every frame.
    constexpr int n = 9;
    std::vector<GameObject*> cubes;
    // Holds -1 until the cube is first touched. The index i * n + j matches the order in which the
    // cubes are pushed below.
    std::vector<int> firstFrame(n * n, -1);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            GameObject& cube =
                Box("cube", {i - 4.0f, 0, j - 4.0f}, Body::kinematic, {0.8f, 0.8f, 0.8f});
            Recorder& r = Record(cube);
            int index = i * n + j;
            // The index is captured by value because the callback runs long after this pass of the
            // loop is over.
            r.onEnter = [&firstFrame, index](Recorder&) {
                if (firstFrame[index] < 0) firstFrame[index] = static_cast<int>(Time::frameCount());
            };
            cubes.push_back(&cube);
        }
    }
    // Off the centre of the grid, so that cubes on opposite sides are reached at different radii.
    GameObject& cylinder = Object("cylinder", {0.1f, 0.2f, 0.15f});
    cylinder.AddComponent<CapsuleCollider>();
    float scale = 0.2f;
    std::size_t lastTouched = 0;
    int growthSteps = 0;
    for (int frame = 0; frame < 24; ++frame) {
        cylinder.transform().SetLocalScale({scale, 0.4f, scale});
        Frames(1);  // this frame's step sees the scale set just before it
        // The capsule's middle, at y = 0.2, lies within the cubes' height of -0.4 to 0.4. Its
        // widest circle is therefore what meets them, and horizontal distance alone decides.
        float radius = 0.5f * scale;
        std::size_t touched = 0;
        for (int k = 0; k < n * n; ++k) {
            Vec3 c = cubes[static_cast<std::size_t>(k)]->transform().position();
            // Horizontal distance from the capsule's axis to the cube's square.
            float dx = std::max(std::fabs(c.x - 0.1f) - 0.4f, 0.0f);
            float dz = std::max(std::fabs(c.z - 0.15f) - 0.4f, 0.0f);
            // For the cube at (1, 0, 0), dx is 0.9 - 0.4 = 0.5 and dz is 0. The gap is 0.15 at
            // radius 0.35 and -0.1 at radius 0.6, so the cube is reached between those two frames.
            float gap = std::sqrt(dx * dx + dz * dz) - radius;
            bool hit = firstFrame[static_cast<std::size_t>(k)] >= 0;
            // Within 0.03 of touching, either answer is accepted, so that small tolerances in the
            // collision shapes cannot fail the test.
            if (gap < -0.03f) {
                EXPECT_TRUE(hit) << "cube " << k << " inside radius " << radius;
            }
            // hit stays true once set, which suits this check only because the radius never
            // shrinks.
            if (gap > 0.03f) {
                EXPECT_FALSE(hit) << "cube " << k << " outside radius " << radius;
            }
            touched += hit ? 1 : 0;
        }
        EXPECT_GE(touched, lastTouched);
        if (touched > lastTouched) ++growthSteps;
        lastTouched = touched;
        scale += 0.5f;
    }
    EXPECT_GE(growthSteps, 4) << "the touched set grows over several frames";
    // The last frame's scale is 0.2 + 23 * 0.5 = 11.7, a radius of 5.85. The farthest cube, at
    // (-4, 0, -4), is about 5.27 from the axis, so all 81 must have been touched.
    EXPECT_EQ(lastTouched, cubes.size());
    for (std::size_t k = 0; k < cubes.size(); ++k)
        EXPECT_EQ(cubes[k]->GetComponent<Recorder>()->collisions.size(), 1u)
            << "one enter per cube";
}

TEST_F(PhysicsContactTest, ShrinkingOrGrowingInPlaceUpdatesTheContact) {
    // Neither object moves: only sizes change, so old contact points must not linger.
    struct Case {
        const char* label;
        Body body;  // of the cube
        // Each case gives the capsule a horizontal radius of 0.5 * scale, by a different route.
        std::function<void(GameObject& pill, float scale)> resize;
    };
    const Case cases[] = {
        {"capsule scaled, kinematic cube", Body::kinematic,
         [](GameObject& p, float s) {
             p.transform().SetLocalScale({s, s, s});
         }},
        {"capsule scaled flat, kinematic cube", Body::kinematic,
         [](GameObject& p, float s) {
             p.transform().SetLocalScale({s, 0.4f, s});
         }},
        {"capsule radius set, dynamic cube", Body::dynamic,
         [](GameObject& p, float s) { p.GetComponent<CapsuleCollider>()->SetRadius(0.5f * s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases reuse the same object names, so entries left from the last case would be
        // counted again.
        journal.clear();
        GameObject& cube = Box("cube", {3, 0, 0}, c.body);
        Record(cube);
        GameObject& pill = Object("pill", {0, 0, 0});
        pill.AddComponent<CapsuleCollider>();
        // The cube's near face is at x = 2.5. Scale 6 gives radius 3 and touches it, scale 1 gives
        // 0.5 and does not. The sequence thus enters twice, and the repeated 1 checks that the
        // pair stays apart.
        for (float s : {1.0f, 6.0f, 1.0f, 1.0f, 6.0f}) {
            c.resize(pill, s);
            Frames(1);
            EXPECT_EQ(world.touchingPairCount(), s > 1 ? 1u : 0u) << "scale " << s;
        }
        EXPECT_EQ(CountIn("cube.collision(pill)"), 2);
        Destroy(cube);
        Destroy(pill);
        // Lets the destroyed objects go before the next case builds new ones in the same places.
        Frames(1);
    }
}

TEST_F(PhysicsContactTest, LongOverlapEndsWhenEitherSideShrinksOrMoves) {
    // The game's cylinder over a popped cube: a static capsule scaled flat and wide (a sphere of
    // radius 4 at scale 8) with a small kinematic cube inside it, off the axes, for several
    // steps. Growing keeps the contact without a new enter. Each change below takes the shapes
    // apart while their bounds still overlap, so only the narrow phase can tell: the contact
    // ends, and coming back is a new enter.
    struct Case {
        const char* label;
        std::function<void(GameObject& pill, GameObject& cube)> part;
        std::function<void(GameObject& pill, GameObject& cube)> rejoin;
    };
    const Vec3 wide{8.5f, 0.4f, 8.5f};
    // The cube's nearest edge is at (1.75, 1.75), about 2.47 from the capsule's axis, while along
    // x or z alone it is only 1.75 away. A radius between those two separates the shapes but not
    // their bounds.
    const Vec3 cubeAt{2, 0, 2};
    const Case cases[] = {
        {"the capsule shrinks",
         [](GameObject& p, GameObject&) {
             // Radius 2.3 is short of the 2.47 to the cube's edge but beyond 1.75. Setting the
             // radius to 0.27 at scale 8.5 gives almost the same, 2.295.
             p.transform().SetLocalScale({4.6f, 0.4f, 4.6f});
         },
         [wide](GameObject& p, GameObject&) { p.transform().SetLocalScale(wide); }},
        {"the capsule's radius is set smaller",
         [](GameObject& p, GameObject&) { p.GetComponent<CapsuleCollider>()->SetRadius(0.27f); },
         [](GameObject& p, GameObject&) { p.GetComponent<CapsuleCollider>()->SetRadius(0.5f); }},
        {"the capsule moves",
         [](GameObject& p, GameObject&) {
             // The nearest edge is now 3.35 away along each axis, about 4.74 in all. That is
             // outside the radius of 4.25, though each axis alone is inside it.
             p.transform().SetPosition({-1.6f, 0, -1.6f});
         },
         [](GameObject& p, GameObject&) {
             p.transform().SetPosition({0, 0, 0});
         }},
        {"the cube moves",
         [](GameObject&, GameObject& c) {
             // The nearest edge moves to 3.15 on each axis, about 4.45 in all, again just beyond
             // the radius of 4.25.
             c.transform().SetPosition({3.4f, 0, 3.4f});
         },
         [cubeAt](GameObject&, GameObject& c) { c.transform().SetPosition(cubeAt); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        journal.clear();
        GameObject& cube = Box("cube", cubeAt, Body::kinematic, {0.5f, 0.5f, 0.5f});
        Record(cube);
        GameObject& pill = Object("pill", {0, 0, 0});
        pill.AddComponent<CapsuleCollider>();  // radius 0.5, height 2, along y
        pill.transform().SetLocalScale({8, 0.4f, 8});
        Frames(3);
        pill.transform().SetLocalScale(wide);  // grows: the same contact goes on
        Frames(3);
        EXPECT_EQ(world.touchingPairCount(), 1u);
        // Six frames and one resize have passed, and the enter from the start must still be the
        // only one.
        EXPECT_EQ(CountIn("cube.collision(pill)"), 1);
        c.part(pill, cube);
        Frames(2);
        EXPECT_EQ(world.touchingPairCount(), 0u) << "apart";
        c.rejoin(pill, cube);
        Frames(2);
        EXPECT_EQ(world.touchingPairCount(), 1u) << "together again";
        EXPECT_EQ(CountIn("cube.collision(pill)"), 2) << "a new enter";
        Destroy(cube);
        Destroy(pill);
        Frames(1);
    }
}

TEST_F(PhysicsContactTest, ContactsNameTheColliderOfABodyWithSeveralColliders) {
    GameObject& body = Object("body", {0, 0, 0});
    body.AddComponent<BoxCollider>(Vec3{1, 1, 1}, Vec3{-2, 0, 0});
    // This sphere reaches x = 2.5 and the target begins at 2.4, so only the sphere touches it. The
    // box at x = -2, added first, would be named if the body simply reported its first collider.
    auto& right = body.AddComponent<SphereCollider>(0.5f, Vec3{2, 0, 0});
    AddBody(body, Body::kinematic);
    GameObject& target = Box("target", {2.9f, 0, 0});
    Recorder& t = Record(target);
    Frames(2);
    ASSERT_EQ(t.collisions.size(), 1u);
    EXPECT_EQ(t.collisions[0].collider, &right);
    EXPECT_EQ(t.collisions[0].contacts[0].otherCollider, &right);
    EXPECT_EQ(t.collisions[0].rigidbody, body.GetComponent<Rigidbody>());
}

// Three ways to take the victim out of physics while the callbacks of one step are still being
// delivered.
enum class Action { destroyVictim, deactivateVictim, disableVictimCollider };

struct CallbackCase {
    const char* label;
    Action action;
    friend void PrintTo(const CallbackCase& c, std::ostream* os) { *os << c.label; }
};

class PhysicsCallbackTest : public PhysicsFixture,
                            public ::testing::WithParamInterface<CallbackCase> {};

// The victim, a dynamic sphere, touches four static boxes in the same step; whichever box is
// called first acts on the victim. Nothing is delivered to the victim after that.
TEST_P(PhysicsCallbackTest, VictimGetsNoLaterCallbacks) {
    Action action = GetParam().action;
    GameObject& victim = Sphere("victim", {0, 0, 0}, 0.6f, Body::dynamic);
    Record(victim);
    const Vec3 around[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    // Goes empty once the victim is destroyed, so the callbacks and the checks after the frames
    // can ask for it without holding a dangling pointer.
    Ref<GameObject> victimRef = victim;
    // The boxes' near faces are 0.5 from the centre and the sphere's radius is 0.6, so all four
    // contacts begin in the same step.
    for (const Vec3& p : around) {
        Recorder& r = Record(Box("box", p));
        r.onEnter = [&, victimRef, action](Recorder&) {
            GameObject* v = victimRef.get();
            // Each action makes one of these conditions true, so the boxes called later return
            // early and "acted" is written once. The null test has to come first, as the others
            // use the pointer.
            if (v == nullptr || !v->activeInHierarchy() || v->destroyQueued() ||
                !v->GetComponent<Collider>()->enabled())
                return;
            journal.push_back("acted");
            if (action == Action::destroyVictim) Destroy(*v);
            if (action == Action::deactivateVictim) v->SetActive(false);
            if (action == Action::disableVictimCollider)
                v->GetComponent<Collider>()->SetEnabled(false);
        };
    }
    Frames(1);
    // Callbacks that the victim received before the action are legitimate, so the search begins at
    // this entry.
    auto acted = std::find(journal.begin(), journal.end(), "acted");
    ASSERT_NE(acted, journal.end()) << ::testing::PrintToString(journal);
    // rfind with position 0 matches only at the start: entries the victim received are caught,
    // while "box.collision(victim)" passes.
    for (auto it = acted; it != journal.end(); ++it)
        EXPECT_NE(it->rfind("victim.", 0), 0u) << "delivered after the action: " << *it;
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "acted"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "box.collision(victim)"), 4)
        << "the boxes themselves still hear of the contact";
    Frames(3);  // the victim is gone or out of physics; nothing dangles
    // Only destruction empties the reference. In the other two cases the object lives on without
    // taking part.
    if (action == Action::destroyVictim) {
        EXPECT_FALSE(victimRef);
    }
    EXPECT_EQ(world.touchingPairCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, PhysicsCallbackTest,
    ::testing::Values(CallbackCase{"Destroy", Action::destroyVictim},
                      CallbackCase{"Deactivate", Action::deactivateVictim},
                      CallbackCase{"DisableCollider", Action::disableVictimCollider}),
    [](const ::testing::TestParamInfo<CallbackCase>& info) { return info.param.label; });

TEST_F(PhysicsContactTest, ThrowingCallbackIsLoggedAndTheOtherSideStillHears) {
    class Thrower : public Component {
    public:
        // The exception must stop neither the step nor the delivery to the other box.
        void OnCollisionEnter(const Collision&) override { throw std::runtime_error("boom"); }
    };
    LogCapture log;
    GameObject& a = Box("a", {0, 0, 0}, Body::kinematic);
    a.AddComponent<Thrower>();
    Recorder& b = Record(Box("b", {0.9f, 0, 0}));
    Frames(1);
    // The line names the component's class, the callback, the object and the exception's text,
    // enough to find the culprit.
    EXPECT_TRUE(log.Contains("Thrower.OnCollisionEnter on 'a': boom"));
    EXPECT_EQ(b.collisions.size(), 1u);
}

struct EndCase {
    const char* label;
    std::function<void(GameObject& mover)> end;      // ends the contact
    std::function<void(GameObject& mover)> restart;  // may start it again (or nothing)
    bool immediate;  // the contact ends before the frame's own destruction step
    // Tells whether restart brings a second enter, making the expected total 2 instead of 1.
    bool reEnters;
    friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.label; }
};

class PhysicsEndTest : public PhysicsFixture, public ::testing::WithParamInterface<EndCase> {};

// Disabling or deactivating ends the contact inside the call, so the pair count is read before any
// frame runs. Destroying a component is put off until the frame's destruction step, so those cases
// are checked only after the frames.
TEST_P(PhysicsEndTest, EndsTheContact) {
    const EndCase& c = GetParam();
    GameObject& wall = Box("wall", {0, 0, 0});
    GameObject& mover = Box("mover", {0.95f, 0, 0}, Body::kinematic);
    Record(wall);
    Frames(2);
    ASSERT_EQ(CountIn("wall.collision(mover)"), 1);
    ASSERT_EQ(world.touchingPairCount(), 1u);
    c.end(mover);
    if (c.immediate) {
        EXPECT_EQ(world.touchingPairCount(), 0u) << "ended at once";
    }
    Frames(2);
    EXPECT_EQ(world.touchingPairCount(), 0u);
    c.restart(mover);
    Frames(2);
    EXPECT_EQ(CountIn("wall.collision(mover)"), c.reEnters ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PhysicsEndTest,
    ::testing::Values(
        EndCase{"DisableCollider",
                [](GameObject& m) { m.GetComponent<Collider>()->SetEnabled(false); },
                [](GameObject& m) { m.GetComponent<Collider>()->SetEnabled(true); }, true, true},
        EndCase{"DeactivateObject", [](GameObject& m) { m.SetActive(false); },
                [](GameObject& m) { m.SetActive(true); }, true, true},
        EndCase{"RemoveCollider", [](GameObject& m) { Destroy(*m.GetComponent<Collider>()); },
                [](GameObject& m) { m.AddComponent<BoxCollider>(); }, false, true},
        // Without its body the cube's collider is static, and static pairs never meet.
        EndCase{"RemoveRigidbody", [](GameObject& m) { Destroy(*m.GetComponent<Rigidbody>()); },
                [](GameObject& m) {
                    // Moves the box instead of giving it a new body. The overlap grows from 0.05
                    // to 0.1, and the pair must still stay silent.
                    m.transform().SetPosition({0.9f, 0, 0});
                },
                false, false}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.label; });

TEST_F(PhysicsContactTest, LayerMatrixFiltersPairsAndChangesApplyToObjectsAtRest) {
    GameObject& a = Box("a", {0, 0, 0}, Body::kinematic);
    GameObject& b = Box("b", {0.95f, 0, 0});
    a.SetLayer(8);
    b.SetLayer(9);
    Record(b);
    world.SetLayerCollision(8, 9, false);
    // Asked with the layers swapped, because the setting belongs to the pair and not to an order.
    EXPECT_FALSE(world.GetLayerCollision(9, 8));
    Frames(3);
    EXPECT_EQ(CountIn("b.collision(a)"), 0);
    world.SetLayerCollision(8, 9, true);  // neither object moves
    Frames(1);
    EXPECT_EQ(CountIn("b.collision(a)"), 1);
    world.SetLayerCollision(9, 8, false);
    Frames(1);
    // Switching the layers off also ends a contact that is already going on.
    EXPECT_EQ(world.touchingPairCount(), 0u);
    // Only layers 8 and 9 were switched off, so 8 against 10 still collides and the boxes enter a
    // second time.
    b.SetLayer(10);  // a layer change alone, at rest, is seen too
    Frames(1);
    EXPECT_EQ(CountIn("b.collision(a)"), 2);
}

TEST_F(PhysicsContactTest, TemplatesStayOutAndClonesJoin) {
    GameObject& tmpl = scene.CreateTemplate("Cube");
    tmpl.AddComponent<BoxCollider>();
    AddBody(tmpl, Body::kinematic);
    Frames(1);
    EXPECT_EQ(world.objectCount(), 0u);
    GameObject& a = Instantiate(tmpl, Vec3{0, 0, 0}, Quat::Identity());
    Instantiate(tmpl, Vec3{5, 0, 0}, Quat::Identity());
    // Read with no frame in between: a clone joins the world as soon as it is instantiated.
    EXPECT_EQ(world.objectCount(), 2u);
    // The clone's collider must find the clone's own body. The template's collider has none
    // attached, although a Rigidbody sits beside it.
    EXPECT_EQ(a.GetComponent<Collider>()->attachedRigidbody(), a.GetComponent<Rigidbody>());
    EXPECT_EQ(tmpl.GetComponent<Collider>()->attachedRigidbody(), nullptr);
}

TEST_F(PhysicsContactTest, SceneReloadRebuildsThePhysicsObjects) {
    std::vector<std::string>* log = &journal;
    // The engine keeps this builder and runs it for the first load and again for the reload. It
    // captures a pointer to the fixture's journal by value, so both scenes write to the same list.
    engine.RegisterScene(0, [log](Scene& s) {
        GameObject& wall = s.CreateObject("wall");
        wall.AddComponent<BoxCollider>();
        wall.AddComponent<Recorder>().journal = log;
        GameObject& cube = s.CreateObject("cube");
        cube.transform().SetPosition({0.95f, 0, 0});
        cube.AddComponent<BoxCollider>();
        cube.AddComponent<Rigidbody>().SetIsKinematic(true);
    });
    engine.LoadSceneNow(0);
    Frames(2);
    EXPECT_EQ(CountIn("wall.collision(cube)"), 1);
    // Unlike LoadSceneNow, this only asks for the load, which happens at the end of the next
    // frame.
    engine.RequestLoadScene(0);
    Frames(1);  // the old scene goes at the end of this frame, the new one is built
    // Two and not four: the old scene's objects have left the world.
    EXPECT_EQ(world.objectCount(), 2u);
    Frames(1);
    EXPECT_EQ(CountIn("wall.collision(cube)"), 2) << "the new objects meet afresh";
    EXPECT_EQ(world.touchingPairCount(), 1u);
}

/// What a body's velocity read in the last frame in play, and when this component was
/// switched off and destroyed.
struct VelocityReadings {
    Vec3 inPlay;
    // Gets one entry from OnDisable and one from OnDestroy, so a watcher that leaves adds two.
    std::vector<Vec3> leaving;
};
// Update, OnDisable and OnDestroy use both pointers unchecked, so the scene builder must set them
// before any of these run, and the readings must outlive the component.
class BodyWatcher : public Component {
public:
    Rigidbody* body = nullptr;
    VelocityReadings* seen = nullptr;
    void Update() override { seen->inPlay = body->velocity(); }
    void OnDisable() override { seen->leaving.push_back(body->velocity()); }
    void OnDestroy() override { seen->leaving.push_back(body->velocity()); }
};

TEST_F(PhysicsContactTest, BodiesLeavingWithTheirSceneKeepTheirVelocity) {
    // A reload lets every body go at once; a component switched off by the unload still reads
    // the velocity a falling body had, whether it goes before the body or after it.
    VelocityReadings seen;
    // The order of creation decides whether the watcher stands before or after the ball when the
    // scene is unloaded, and the velocity must be readable both ways.
    for (const bool watcherFirst : {true, false}) {
        SCOPED_TRACE(watcherFirst ? "watcher before the body" : "watcher after the body");
        engine.RegisterScene(0, [&seen, watcherFirst](Scene& s) {
            GameObject* watching = watcherFirst ? &s.CreateObject("watcher") : nullptr;
            GameObject& ball = s.CreateObject("ball");
            ball.AddComponent<SphereCollider>(0.5f);
            auto& body = ball.AddComponent<Rigidbody>();
            if (watching == nullptr) watching = &s.CreateObject("watcher");
            auto& watcher = watching->AddComponent<BodyWatcher>();
            watcher.body = &body;
            watcher.seen = &seen;
        });
        engine.LoadSceneNow(0);
        Frames(5);
        // On the second pass, LoadSceneNow has just unloaded the first pass's watcher, which added
        // its own two readings. Only those from the coming reload should count.
        seen.leaving.clear();
        engine.RequestLoadScene(0);
        Frames(1);  // the fall goes on in this frame's step, then the old scene goes
        ASSERT_LT(seen.inPlay.y, -0.5f) << "the ball falls";
        ASSERT_EQ(seen.leaving.size(), 2u) << "the old watcher was switched off and destroyed";
        for (const Vec3& v : seen.leaving) {
            EXPECT_NEAR(v.x, seen.inPlay.x, 1e-4f);
            EXPECT_NEAR(v.y, seen.inPlay.y, 1e-4f);
            EXPECT_NEAR(v.z, seen.inPlay.z, 1e-4f);
        }
        // The watcher has neither collider nor body, so it does not count as a physics object.
        EXPECT_EQ(world.objectCount(), 1u) << "only the new ball";
    }
    scene.Clear();  // the watchers write to `seen`, which goes before the fixture's scene
}

// Builds its own engine instead of using the fixture, so that the world can be created after the
// objects and destroyed before them.
TEST(PhysicsWorldLifetimeTest, WorldCreatedLateAdoptsTheSceneAndMayGoFirst) {
    Time::Reset();
    Engine engine;
    Scene& scene = engine.scene();
    GameObject& a = scene.CreateObject("a");
    a.AddComponent<BoxCollider>();
    a.AddComponent<Rigidbody>().SetIsKinematic(true);
    scene.CreateObject("b").AddComponent<BoxCollider>().transform().SetPosition({0.9f, 0, 0});
    {
        // Declared before the world and so destroyed after it, which means it also captures what
        // is logged while the world goes away.
        LogCapture quiet;
        PhysicsWorld world;
        engine.AddSystem(world);
        // Both objects existed before the world did, and adding the system must take them in
        // without a frame.
        EXPECT_EQ(world.objectCount(), 2u);
        engine.Frame(Time::fixedDeltaTime);
        EXPECT_EQ(world.touchingPairCount(), 1u);
    }
    // The world is gone: components forget it, the engine no longer steps it.
    engine.Frame(Time::fixedDeltaTime);
    // Switching the object off and on would normally take it out of a world and back in. With no
    // world left, both calls must pass quietly.
    a.SetActive(false);
    a.SetActive(true);
    EXPECT_FALSE(a.GetComponent<Collider>()->isSimulated());
}

}  // namespace
}  // namespace physics_test
