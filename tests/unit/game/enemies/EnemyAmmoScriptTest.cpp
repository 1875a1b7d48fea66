// The projectile: named "Ammo" from its first frame, gone in the first frame its age reaches
// its life span, gone in its first contact with anything, and a danger to popped cubes.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game/core/GameManager.h"
#include "game/enemies/EnemyAmmoScript.h"
#include "game/enemies/FollowingAndFiringTemplates.h"
#include "game/playfield/CubeMover.h"
#include "game/ui/UserInterface.h"  // complete type for the manager's handles

using namespace engine;
using game::EnemyAmmoScript;

namespace {

struct Field {
    Engine engine;
    PhysicsWorld world;
    Scene& scene = engine.scene();
    GameObject* ammoTemplate = nullptr;

    Field() {
        Time::Reset();
        game::GameManager::instance = nullptr;
        engine.AddSystem(world);
        ammoTemplate = &game::BuildAmmoTemplate(scene);
    }
    Ref<GameObject> Shoot(const Vec3& at, const Vec3& velocity, float lifeSpan = 100) {
        ammoTemplate->GetComponent<EnemyAmmoScript>()->lifeSpan = lifeSpan;
        GameObject& shot = Instantiate(*ammoTemplate, at, Quat::Identity());
        shot.GetComponent<Rigidbody>()->SetVelocity(velocity);
        return shot;
    }
    /// Frames until `shot` is gone; -1 if it outlives `limit`.
    int FramesUntilGone(const Ref<GameObject>& shot, float dt, int limit) {
        for (int i = 1; i <= limit; ++i) {
            engine.Frame(dt);
            if (!shot) return i;
        }
        return -1;
    }
};

TEST(EnemyAmmoScriptTest, NamedAmmoFromItsFirstFrameAndGoneWhenItsAgeReachesLifeSpan) {
    struct Case {
        float dt, lifeSpan;
        int frames;  // the frame in which the age first reaches the life span
    };
    const Case cases[] = {
        {1.0f / 64, 0.125f, 8},  // exactly on a frame
        {0.02f, 0.11f, 6},       // between frames: the next one
        {0.25f, 1.0f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("dt " + std::to_string(c.dt) + " lifeSpan " + std::to_string(c.lifeSpan));
        Field f;
        Ref<GameObject> shot = f.Shoot({0, 0.8f, 0}, {0, 0, 0}, c.lifeSpan);
        for (int i = 1; i < c.frames; ++i) {
            f.engine.Frame(c.dt);
            ASSERT_TRUE(static_cast<bool>(shot)) << "frame " << i;
            EXPECT_EQ(shot->name, "Ammo") << "frame " << i;
        }
        f.engine.Frame(c.dt);
        EXPECT_FALSE(static_cast<bool>(shot));
    }
}

TEST(EnemyAmmoScriptTest, AnyContactRemovesItInThatContact) {
    // At the speeds a salvo gives at 60 and at 50 frames per second: into a wall, into
    // another shot. Each goes in the frames the flight takes, long before its life span.
    for (const float speed :
         {game::kFiringEnemyAmmoSpeed / 60, game::kFiringEnemyAmmoSpeed * 0.02f}) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        Field f;
        GameObject& wall = f.scene.CreateObject("outline");
        wall.tag = "outlineCube";
        wall.transform().SetPosition({3, 0.5f, 0});
        wall.transform().SetLocalScale({0.94f, 0.94f, 0.94f});
        wall.AddComponent<BoxCollider>();
        Ref<GameObject> intoWall = f.Shoot({0, 0.8f, 0}, {speed, 0, 0});
        // The shot's surface meets the wall's after 3 - 0.47 - 0.2 = 2.33 units.
        const int reach = static_cast<int>(2.33f / (speed * 0.02f));
        const int wallFrames = f.FramesUntilGone(intoWall, 0.02f, 3 * reach);
        EXPECT_GE(wallFrames, reach - 1) << "it flew first";
        EXPECT_LE(wallFrames, reach + 3);
        EXPECT_TRUE(static_cast<bool>(Ref<GameObject>(wall))) << "what it hits stays";

        Ref<GameObject> a = f.Shoot({-10, 0.8f, 5}, {speed, 0, 0});
        Ref<GameObject> b = f.Shoot({-6, 0.8f, 5}, {-speed, 0, 0});
        EXPECT_GT(f.FramesUntilGone(a, 0.02f, 3 * reach), 0);
        EXPECT_FALSE(static_cast<bool>(b)) << "both shots go";
    }
}

TEST(EnemyAmmoScriptTest, KnocksDownAPoppedCubeItHits) {
    Field f;
    GameObject& cube = f.scene.CreateObject("cube");
    cube.transform().SetPosition({2, 0.5f, 0});
    cube.transform().SetLocalScale({0.94f, 0.94f, 0.94f});
    cube.AddComponent<BoxCollider>();
    cube.AddComponent<Rigidbody>().SetIsKinematic(true);
    auto& mover = cube.AddComponent<game::CubeMover>();
    f.engine.Frame(0.02f);  // it rests at 0.5
    mover.once = false;
    mover.enemyCanHit = true;

    Ref<GameObject> shot = f.Shoot({0, 0.8f, 0}, {game::kFiringEnemyAmmoSpeed * 0.02f, 0, 0});
    EXPECT_GT(f.FramesUntilGone(shot, 0.02f, 100), 0);
    EXPECT_FALSE(mover.enemyCanHit);
    EXPECT_TRUE(mover.once) << "down again, may be popped anew";
}

}  // namespace
