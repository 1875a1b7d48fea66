// The bouncing enemy and the stand-alone bouncer: launch velocities, the bounce rule on
// hand-built contacts and against real walls, the speed floor, the spin, and the reset event.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/time/Random.h"
#include "engine/time/Time.h"
#include "game/core/EventManager.h"
#include "game/enemies/BallBouncer.h"
#include "game/enemies/BouncingAndTogglingTemplates.h"
#include "game/enemies/EnemyMovement.h"
#include "game/playfield/InputController.h"

using namespace engine;
using game::BallBouncer;
using game::EnemyMovement;

namespace {

constexpr float kDt = 0.02f;
constexpr float kEnemyY = 0.8f;  // enemy markers stand this high over the field

void ExpectVecNear(const Vec3& actual, const Vec3& expected, float eps = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

class EnemyMovementTest : public ::testing::Test {
protected:
    EnemyMovementTest() {
        Time::Reset();
        engine.AddSystem(world);
        templ = &game::BuildBouncingEnemyTemplate(scene);
        // An input singleton that is never woken: only its canClick flag is used here.
        GameObject& inputObj = scene.CreateObject("input");
        inputObj.SetActive(false);
        input = &inputObj.AddComponent<game::InputController>();
        game::InputController::ins = input;
        Logger::SetSink([this](std::string_view line) { log.emplace_back(line); });
        Logger::SetEchoToStderr(false);
    }
    ~EnemyMovementTest() override {
        Logger::SetSink(nullptr);
        Logger::SetEchoToStderr(true);
        game::InputController::ins = nullptr;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kDt);
    }
    /// A clone of the real template at `position`, launched as the level table does.
    GameObject& Spawn(const Vec3& position, const Vec3& dir, float maxSpeed) {
        GameObject& e = scene.Instantiate(*templ, position, Quat{}, nullptr);
        e.GetComponent<EnemyMovement>()->Init(dir, maxSpeed);
        return e;
    }
    GameObject& Wall(const Vec3& position, const Vec3& size, bool kinematic = false) {
        GameObject& w = scene.CreateObject("wall");
        w.transform().SetPosition(position);
        w.AddComponent<BoxCollider>(size).SetSharedMaterial(bouncy);
        if (kinematic) w.AddComponent<Rigidbody>().SetIsKinematic(true);
        return w;
    }
    int CountLog(std::string_view text) const {
        int n = 0;
        for (const auto& l : log) n += l == text ? 1 : 0;
        return n;
    }

    Engine engine;
    PhysicsWorld world;
    Scene& scene = engine.scene();
    GameObject* templ = nullptr;
    game::InputController* input = nullptr;
    std::vector<std::string> log;
    PhysicMaterialPtr bouncy = std::make_shared<PhysicMaterial>(PhysicMaterial{"bouncy", 1, 0});
};

TEST_F(EnemyMovementTest, InitScalesTheLaunchAndPushesTheBodyForOneStep) {
    struct Case {
        Vec3 dir;
        float maxSpeed;
        float mass;
        Vec3 launch;
    };
    const Case cases[] = {
        {{1, 0, 0}, 4, kDt, {4, 0, 0}},          // shorter than the floor: stretched to it
        {{10, 0, 2}, 2, kDt, {10, 0, 2}},        // longer: kept as it is
        {{0, 0, -3}, 0, kDt, {0, 0, -3}},        // no floor
        {{3, 0, 4}, 10, 2.0f, {6, 0, 8}},        // a heavier body gains launch × step ÷ mass
        {{0, 0, 0}, 5, kDt, {0, 0, 0}},          // no direction: no launch at all
        {{0.000001f, 0, 0}, 5, kDt, {0, 0, 0}},  // too short to have a direction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "dir (" << c.dir.x << "," << c.dir.z << ") max "
                                          << c.maxSpeed << " mass " << c.mass);
        GameObject& e = scene.Instantiate(*templ, Vec3{0, kEnemyY, 0}, Quat{}, nullptr);
        auto* rb = e.GetComponent<Rigidbody>();
        rb->SetMass(c.mass);
        auto* m = e.GetComponent<EnemyMovement>();
        m->Init(c.dir, c.maxSpeed);
        EXPECT_TRUE(m->_rb == rb) << "Init fetches the body before the first frame";
        ExpectVecNear(m->_velocity, c.launch);
        EXPECT_EQ(m->maxSpeed, c.maxSpeed);
        Frames(1);
        const Vec3 gained = c.launch * (kDt / c.mass);
        ExpectVecNear(rb->velocity(), gained);
        Frames(1);
        ExpectVecNear(rb->velocity(), gained, 1e-4f);  // a force lasts one step only
        scene.Destroy(e);
        Frames(1);
    }
}

TEST_F(EnemyMovementTest, BounceMirrorsAboutTheNormalWithASpeedFloor) {
    struct Case {
        const char* label;
        Vec3 incoming, normal;
        float floor;
        Vec3 expected;
    };
    const Case cases[] = {
        {"floor above the speed", {3, 0, 4}, {-1, 0, 0}, 6, {-3.6f, 0, 4.8f}},
        {"floor below the speed", {3, 0, 4}, {-1, 0, 0}, 2, {-3, 0, 4}},
        {"slanted wall", {0, 0, 5}, {-0.6f, 0, -0.8f}, 0, {-4.8f, 0, -1.4f}},
        {"grazing a wall keeps the tangent", {5, 0, 0}, {0, 0, 1}, 0, {5, 0, 0}},
        {"at rest stays at rest", {0, 0, 0}, {1, 0, 0}, 9, {0, 0, 0}},
        {"below the rest threshold", {0.000005f, 0, 0}, {-1, 0, 0}, 9, {0, 0, 0}},
        {"just above the threshold", {0.00002f, 0, 0}, {-1, 0, 0}, 9, {-9, 0, 0}},
        {"an unnormalised normal is made unit", {3, 0, 4}, {-2, 0, 0}, 0, {-3, 0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectVecNear(EnemyMovement::BouncedVelocity(c.incoming, c.normal, c.floor), c.expected);

        // The same through both components, onto their bodies.
        GameObject& e = scene.Instantiate(*templ, Vec3{0, kEnemyY, 0}, Quat{}, nullptr);
        auto* m = e.GetComponent<EnemyMovement>();
        m->Init({}, c.floor);
        m->lastFrameVelocity = c.incoming;
        m->Bounce(c.normal);
        ExpectVecNear(e.GetComponent<Rigidbody>()->velocity(), c.expected);

        GameObject& b = scene.CreateObject("ball");
        auto& brb = b.AddComponent<Rigidbody>();
        brb.SetUseGravity(false);
        auto& bouncer = b.AddComponent<BallBouncer>();
        bouncer.minVelocity = c.floor;
        bouncer.lastFrameVelocity = c.incoming;
        bouncer.Bounce(c.normal);
        ExpectVecNear(brb.velocity(), c.expected);
        scene.Destroy(e);
        scene.Destroy(b);
    }
}

TEST_F(EnemyMovementTest, CollisionBouncesOffARandomContactWithTheVelocityReadThen) {
    const std::vector<Vec3> normals = {{-1, 0, 0}, {0, 0, -1}, {0, 0, 1}};
    Collision hit;
    for (const Vec3& n : normals) hit.contacts.push_back(ContactPoint{{}, n, 0, nullptr, nullptr});
    GameObject& e = scene.Instantiate(*templ, Vec3{0, kEnemyY, 0}, Quat{}, nullptr);
    auto* m = e.GetComponent<EnemyMovement>();
    auto* rb = e.GetComponent<Rigidbody>();
    m->Init({}, 1);
    std::vector<int> seen(normals.size(), 0);
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        Random::InitState(seed);
        const int index = Random::Range(0, static_cast<int>(normals.size()));
        Random::InitState(seed);
        rb->SetVelocity({3, 0, 4});
        m->OnCollisionEnter(hit);
        ExpectVecNear(m->lastFrameVelocity, {3, 0, 4});
        ExpectVecNear(rb->velocity(), EnemyMovement::BouncedVelocity({3, 0, 4}, normals[index], 1));
        ++seen[static_cast<std::size_t>(index)];
    }
    for (int count : seen) EXPECT_GT(count, 0) << "every contact gets picked";

    // A contact list without points leaves the body alone instead of failing.
    rb->SetVelocity({1, 0, 1});
    m->OnCollisionEnter(Collision{});
    ExpectVecNear(rb->velocity(), {1, 0, 1});
}

TEST_F(EnemyMovementTest, BallBouncerUsesTheFirstContactAndTheLastFramesVelocity) {
    GameObject& b = scene.CreateObject("ball");
    b.transform().SetPosition({0, kEnemyY, 0});
    auto& rb = b.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    auto& bouncer = b.AddComponent<BallBouncer>();
    bouncer.initialVelocity = {0, 0, 2};
    b.SetActive(false);
    b.SetActive(true);
    ExpectVecNear(rb.velocity(), {0, 0, 2});  // every enable sets the velocity
    Frames(1);
    ExpectVecNear(bouncer.lastFrameVelocity, {0, 0, 2});
    rb.SetVelocity({0, 0, 7});  // not sampled before the contact
    Collision hit;
    hit.contacts.push_back(ContactPoint{{}, {0, 0, -1}, 0, nullptr, nullptr});
    hit.contacts.push_back(ContactPoint{{}, {1, 0, 0}, 0, nullptr, nullptr});
    bouncer.OnCollisionEnter(hit);
    // Speed 2 mirrored about the first contact, raised to the default floor.
    ExpectVecNear(rb.velocity(), {0, 0, -10});
}

TEST_F(EnemyMovementTest, EnemiesInAnArenaStayInThePlaneAndInsideWithTheirSpeedFloor) {
    // Outline walls around a 10 × 10 field, a few popped cubes (kinematic) inside, and three
    // enemies that also meet each other.
    const float half = 5;
    Wall({0, 0.5f, half + 0.5f}, {12, 0.94f, 1});
    Wall({0, 0.5f, -half - 0.5f}, {12, 0.94f, 1});
    Wall({half + 0.5f, 0.5f, 0}, {1, 0.94f, 12});
    Wall({-half - 0.5f, 0.5f, 0}, {1, 0.94f, 12});
    for (float x : {-2.5f, 0.5f, 3.5f}) Wall({x, 0.5f, 1.5f}, {0.94f, 0.94f, 0.94f}, true);
    Random::InitState(7);
    struct Launch {
        Vec3 at, dir;
        float maxSpeed;
    };
    const Launch launches[] = {{{-3, kEnemyY, -3}, {4, 0, 3}, 5},
                               {{3, kEnemyY, -2}, {-1, 0, 6}, 6},
                               {{0, kEnemyY, 3.5f}, {2, 0, -2}, 7}};
    std::vector<GameObject*> enemies;
    for (const Launch& l : launches) enemies.push_back(&Spawn(l.at, l.dir, l.maxSpeed));
    std::vector<int> bounces(enemies.size(), 0);
    std::vector<Vec3> last(enemies.size());
    for (int frame = 0; frame < 600; ++frame) {
        Frames(1);
        for (std::size_t i = 0; i < enemies.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "enemy " << i << " frame " << frame);
            const Vec3 p = enemies[i]->transform().position();
            ASSERT_EQ(p.y, kEnemyY);
            ASSERT_LT(std::fabs(p.x), half);
            ASSERT_LT(std::fabs(p.z), half);
            const Vec3 v = enemies[i]->GetComponent<Rigidbody>()->velocity();
            ASSERT_EQ(v.y, 0.0f);
            if (frame > 0 && Dot(v, last[i]) < 0.999f * v.Length() * last[i].Length()) ++bounces[i];
            last[i] = v;
        }
    }
    for (std::size_t i = 0; i < enemies.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "enemy " << i);
        EXPECT_GE(bounces[i], 4);
        // A contact normal tilted out of the plane loses its vertical share to the frozen
        // axis, so allow a little under the floor.
        EXPECT_GE(last[i].Length(), 0.9f * launches[i].maxSpeed);
    }
}

TEST_F(EnemyMovementTest, TheTablesFastestLaunchesStayInsideARingOfOutlineCells) {
    // Outline cells as the picture makes them: one static 0.94 cube per cell, 0.06 apart,
    // around an 8 × 8 field. The fastest launches of the level table cover up to two radii
    // per physics step; none may slip through the ring or between its cubes.
    const int n = 10;  // cells per side, ring included
    const float half = static_cast<float>(n) / 2;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (i == 0 || j == 0 || i == n - 1 || j == n - 1)
                Wall({static_cast<float>(i) - half + 0.5f, 0.8f,
                      static_cast<float>(j) - half + 0.5f},
                     {0.94f, 0.94f, 0.94f});
    struct Launch {
        Vec3 dir;
        float maxSpeed;
    };
    const Launch launches[] = {
        {{-1, 0, -30}, 6}, {{10, 0, 10}, 6}, {{-10, 0, -10}, 6}, {{10, 0, 2}, 3}};
    for (float frame : {1.0f / 60, 1.0f / 15}) {
        Random::InitState(11);
        std::vector<GameObject*> enemies;
        for (std::size_t k = 0; k < std::size(launches); ++k)
            enemies.push_back(&Spawn(
                {-2.0f + 1.4f * static_cast<float>(k), kEnemyY, 0.5f * static_cast<float>(k)},
                launches[k].dir, launches[k].maxSpeed));
        for (int f = 0; f < static_cast<int>(10 / frame); ++f) {
            engine.Frame(frame);
            for (std::size_t k = 0; k < enemies.size(); ++k) {
                const Vec3 p = enemies[k]->transform().position();
                // Past the middle of the ring means through it.
                ASSERT_LT(std::fabs(p.x), half - 0.5f)
                    << "launch " << k << " at frame " << f << " of " << frame;
                ASSERT_LT(std::fabs(p.z), half - 0.5f)
                    << "launch " << k << " at frame " << f << " of " << frame;
            }
        }
        for (GameObject* e : enemies) engine::Destroy(*e);
        engine.Frame(frame);
    }
}

TEST_F(EnemyMovementTest, SpinsAtAThousandDegreesPerSecond) {
    GameObject& e = Spawn({0, kEnemyY, 0}, {}, 0);
    Frames(1);  // Start, and the first turn
    Frames(4);
    const Quat expected = Quat::Euler({0, -100, 0});
    EXPECT_LT(Angle(e.transform().rotation(), expected), 0.05f);
    Frames(13);  // 18 frames: 360°
    EXPECT_LT(Angle(e.transform().rotation(), Quat{}), 0.1f);
}

TEST_F(EnemyMovementTest, ResetEventSendsEnabledEnemiesBackToTheirStart) {
    GameObject& a = Spawn({-2, kEnemyY, 0}, {0, 0, 3}, 3);
    GameObject& off = Spawn({2, kEnemyY, 0}, {0, 0, 3}, 3);
    Frames(10);
    auto* rb = a.GetComponent<Rigidbody>();
    const Vec3 moving = rb->velocity();
    ASSERT_NEAR(moving.z, 3, 1e-4f);
    ASSERT_GT(a.transform().position().z, 0.4f);

    // Switched off and on again (death and continue): it moves on as before, and its start
    // point is still the marker.
    a.SetActive(false);
    a.SetActive(true);
    const float zBack = a.transform().position().z;
    Frames(1);  // the first step after the continue already moves it
    ExpectVecNear(rb->velocity(), moving);
    EXPECT_NEAR(a.transform().position().z, zBack + moving.z * kDt, 1e-4f);
    Frames(2);
    ExpectVecNear(rb->velocity(), moving);
    EXPECT_NEAR(a.transform().position().z, zBack + 3 * moving.z * kDt, 1e-4f);

    a.transform().GetChild(1).gameObject().SetActive(true);  // it killed the player
    input->canClick = false;
    off.GetComponent<EnemyMovement>()->SetEnabled(false);
    const Vec3 offAt = off.transform().position();
    game::EventManager::ResetEnemyEvent.Raise();
    EXPECT_EQ(a.transform().position(), (Vec3{-2, kEnemyY, 0}));
    EXPECT_FALSE(a.transform().GetChild(1).gameObject().activeSelf());
    EXPECT_TRUE(input->canClick);
    EXPECT_EQ(CountLog("calisti"), 1) << "the disabled enemy takes no part";
    EXPECT_EQ(off.transform().position(), offAt);
    ExpectVecNear(rb->velocity(), moving);  // nothing was stopped: it keeps its velocity
    Frames(1);
    EXPECT_NEAR(a.transform().position().z, moving.z * kDt, 1e-4f);
}

TEST_F(EnemyMovementTest, StopThenResetRelaunchesOnceWithTheLaunchVelocity) {
    GameObject& e = Spawn({0, kEnemyY, 0}, {2, 0, 0}, 4);
    auto* m = e.GetComponent<EnemyMovement>();
    auto* rb = e.GetComponent<Rigidbody>();
    Frames(5);
    rb->SetVelocity({0, 0, 9});  // moving some other way by now
    m->StopEnemy();
    ExpectVecNear(m->stoppedVelocity, {4, 0, 0});
    EXPECT_TRUE(rb->isKinematic());
    const Vec3 at = e.transform().position();
    Frames(5);
    EXPECT_EQ(e.transform().position(), at);

    m->SetPosition();
    EXPECT_FALSE(rb->isKinematic());
    EXPECT_EQ(e.transform().position(), (Vec3{0, kEnemyY, 0}));
    ExpectVecNear(rb->velocity(), {4, 0, 0});
    // A second reset without a new stop does not add the launch again.
    game::EventManager::ResetEnemyEvent.Raise();
    ExpectVecNear(rb->velocity(), {4, 0, 0});
    EXPECT_EQ(CountLog("calisti"), 2);
}

TEST_F(EnemyMovementTest, TemplateHasTheStructureTheGameReliesOn) {
    EXPECT_EQ(templ->tag, "enemy");
    ASSERT_GE(templ->transform().childCount(), 2);
    EXPECT_FALSE(templ->transform().GetChild(1).gameObject().activeSelf())
        << "hit marker starts hidden";
    auto* rb = templ->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_FALSE(rb->isKinematic());
    EXPECT_FALSE(rb->useGravity());
    ASSERT_NE(templ->GetComponent<SphereCollider>(), nullptr);
    ASSERT_NE(templ->GetComponent<EnemyMovement>(), nullptr);
    // Removing the hit marker must not make a reset fail.
    GameObject& bare = scene.CreateObject("bare");
    bare.AddComponent<Rigidbody>().SetUseGravity(false);
    bare.AddComponent<EnemyMovement>();
    Frames(1);
    game::EventManager::ResetEnemyEvent.Raise();
    EXPECT_EQ(CountLog("calisti"), 1);
}

}  // namespace
