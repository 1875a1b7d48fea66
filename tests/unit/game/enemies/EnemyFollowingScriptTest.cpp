// The following enemy: it walks at the touched point for exactly as long as a hold lasts, at
// its speed whatever the frame rate, and a kill by a current cube stops an "EnemyFollowing".
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game/core/GameManager.h"
#include "game/enemies/EnemyFollowingScript.h"
#include "game/enemies/FollowingAndFiringTemplates.h"
#include "game/playfield/CubeMover.h"
#include "game/playfield/InputController.h"
#include "game/ui/UserInterface.h"  // complete type for the manager's handles

using namespace engine;
using game::EnemyFollowingScript;
using game::InputController;

namespace {

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance,
                const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

/// A field with real physics, an input controller whose touch the test sets by hand, and
/// followers cloned from the real template.
struct Field {
    Engine engine;
    PhysicsWorld world;
    Scene& scene = engine.scene();
    InputController* input = nullptr;
    GameObject* enemy = nullptr;

    Field() {
        Time::Reset();
        game::GameManager::instance = nullptr;  // no level flow here
        engine.AddSystem(world);
        input = &scene.CreateObject("input").AddComponent<InputController>();
        input->SetEnabled(false);  // the test plays the touch
        EXPECT_EQ(InputController::ins, input);
    }

    EnemyFollowingScript& Spawn(const Vec3& at, float speed) {
        GameObject& tpl = game::BuildFollowingEnemyTemplate(scene);
        enemy = &Instantiate(tpl, at, Quat::Identity());
        auto* script = enemy->GetComponent<EnemyFollowingScript>();
        EXPECT_NE(script, nullptr);
        if (script != nullptr) script->enemySpeed = speed;
        return *script;
    }
    void Hold(const Vec3& target) {
        input->isClicked = true;
        input->userClickedPositionVector = target;
    }
    void Release() { input->isClicked = false; }
    void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i) engine.Frame(dt);
    }
    Vec3 Pos() const { return enemy->transform().position(); }
};

TEST(EnemyFollowingScriptTest, TemplateIsATaggedBodyWithItsSpeedSet) {
    Field f;
    GameObject& tpl = game::BuildFollowingEnemyTemplate(f.scene);
    EXPECT_EQ(tpl.name, "EnemyFollowing");
    EXPECT_EQ(tpl.tag, "enemy");
    auto* body = tpl.GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->isKinematic())
        << "a kinematic follower would never meet the kinematic cubes";
    EXPECT_FALSE(body->useGravity());
    auto* script = tpl.GetComponent<EnemyFollowingScript>();
    ASSERT_NE(script, nullptr);
    EXPECT_GT(script->enemySpeed, 0.0f);
    ASSERT_GE(tpl.transform().childCount(), 2);
    EXPECT_FALSE(tpl.transform().GetChild(1).gameObject().activeSelf())
        << "hit marker starts hidden";
}

TEST(EnemyFollowingScriptTest, CoversSpeedTimesHoldTowardsTheTouchAtEitherFrameRate) {
    struct Case {
        float dt;
        int frames;  // a 2 s hold
        Vec3 start, target;
    };
    const Case cases[] = {
        {0.02f, 100, {0, 1, 0}, {20, 1, 0}},
        {1.0f / 60, 120, {0, 1, 0}, {20, 1, 0}},
        // From the markers' height it climbs towards the touch at height 1 on the way.
        {0.02f, 100, {-2, 0.8f, 3}, {9, 1, -7}},
        {1.0f / 60, 120, {-2, 0.8f, 3}, {9, 1, -7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("dt " + std::to_string(c.dt) + " start x " + std::to_string(c.start.x));
        Field f;
        f.Spawn(c.start, 3);
        f.Hold(c.target);
        f.Frames(c.frames, c.dt);
        const Vec3 end = f.Pos();
        EXPECT_NEAR(Distance(c.start, end), 6.0f, 1e-3f);
        EXPECT_NEAR(Distance(end, c.target), Distance(c.start, c.target) - 6.0f, 1e-3f)
            << "straight at it";

        f.Release();
        f.Frames(30, c.dt);
        ExpectNear(f.Pos(), end, 1e-5f, "stops when the hold ends");
    }
}

TEST(EnemyFollowingScriptTest, WithoutATouchNeitherMovesNorTurns) {
    Field f;
    f.Spawn({1, 0.8f, 2}, 3);
    f.enemy->transform().SetEulerAngles({0, 40, 0});
    f.input->userClickedPositionVector = {-6, 1, -6};  // a stale point from an earlier hold
    f.Frames(50, 0.02f);
    ExpectNear(f.Pos(), {1, 0.8f, 2}, 1e-6f, "position");
    EXPECT_LT(Angle(f.enemy->transform().rotation(), Quat::Euler(0, 40, 0)), 1e-3f);
}

TEST(EnemyFollowingScriptTest, ANewTouchTurnsItTowardsTheNewPointInTheFirstFrame) {
    Field f;
    f.Spawn({0, 1, 0}, 3);
    f.Hold({10, 1, 0});
    f.Frames(10, 0.02f);
    f.Release();
    f.Frames(5, 0.02f);

    const Vec3 before = f.Pos();
    const Vec3 target{before.x - 4, 1, before.z - 7};
    f.Hold(target);
    f.Frames(1, 0.02f);
    const Vec3 want = (target - before).Normalized();
    ExpectNear(f.enemy->transform().forward(), want, 1e-4f, "facing");
    ExpectNear(f.Pos(), before + want * (3 * 0.02f), 1e-4f, "first step");
}

TEST(EnemyFollowingScriptTest, NextToTheTargetItWobblesAboutIt) {
    const float step = 3 * 0.02f;
    Field f;
    f.Spawn({0, 1, 0}, 3);
    const Vec3 target{step / 3, 1, 0};  // closer than one frame's step
    f.Hold(target);
    float side = 0;
    for (int i = 0; i < 12; ++i) {
        f.Frames(1, 0.02f);
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const float now = f.Pos().x - target.x;
        EXPECT_LE(std::fabs(now), step + 1e-5f) << "never strays more than a step";
        if (i > 0) {
            EXPECT_LT(now * side, 0.0f) << "passes it every frame";
        }
        side = now;
    }
}

TEST(EnemyFollowingScriptTest, AKillByTheGrowingShapeStopsOnlyAnObjectNamedEnemyFollowing) {
    struct Case {
        const char* name;
        bool stopped;
    };
    // Clones keep "(Clone)" in their name: the stop applies to an enemy named exactly so.
    for (const Case c : {Case{"EnemyFollowing", true}, Case{"EnemyFollowing(Clone)", false}}) {
        SCOPED_TRACE(c.name);
        Field f;
        // A cube of the growing shape, popped up, ahead of the follower.
        GameObject& cube = f.scene.CreateObject("cube");
        cube.transform().SetPosition({3, 0.5f, 0});
        cube.transform().SetLocalScale({0.94f, 0.94f, 0.94f});
        cube.AddComponent<BoxCollider>();
        cube.AddComponent<Rigidbody>().SetIsKinematic(true);
        auto& mover = cube.AddComponent<game::CubeMover>();
        mover.once = false;
        mover.enemyCanHit = true;
        mover.isCurrent = true;

        f.Spawn({0, 1, 0}, 3);
        f.enemy->name = c.name;
        f.Hold({6, 1, 0});

        const GameObject& marker = f.enemy->transform().GetChild(1).gameObject();
        int frames = 0;
        while (!marker.activeSelf() && frames < 100) {
            f.Frames(1, 0.02f);
            ++frames;
        }
        ASSERT_LT(frames, 100) << "the follower never reached the cube";
        EXPECT_FALSE(mover.enemyCanHit) << "the cube was knocked down";
        f.Frames(1, 0.02f);  // removals take effect at the end of a frame

        EXPECT_EQ(f.enemy->GetComponent<Rigidbody>() == nullptr, c.stopped);
        EXPECT_EQ(f.enemy->GetComponent<EnemyFollowingScript>() == nullptr, c.stopped);
        const Vec3 at = f.Pos();
        f.Frames(10, 0.02f);
        EXPECT_EQ(Distance(at, f.Pos()) > 1e-4f, !c.stopped)
            << "a stopped follower stays where it killed";
    }
}

}  // namespace
