// The firing enemy: when its salvos come, which four lines they take as it turns, how fast
// the projectiles fly at two frame rates, and that a deactivated enemy fires no more.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game/enemies/EnemyAmmoScript.h"
#include "game/enemies/EnemyFireScript.h"
#include "game/enemies/FollowingAndFiringTemplates.h"

using namespace engine;
using game::EnemyAmmoScript;
using game::EnemyFireScript;

namespace {

// The fire directions are horizontal, so shots are expected to start at this height too.
constexpr float kEnemyY = 0.8f;

/// What one projectile looked like in the frame it was fired.
struct Shot {
    // Both are read after the frame has run. The start positions checked below hold because a shot
    // has not yet moved in the frame that fires it.
    Vec3 position, velocity;
    // Not owning, and valid only while the projectile lives. Field's long life span keeps it alive
    // for the whole test.
    GameObject* object = nullptr;
};
struct Salvo {
    double time = 0;  // game time of the frame it was fired in
    std::vector<Shot> shots;
};

/// One firing enemy from the real templates on a field with physics and nothing else.
struct Field {
    Engine engine;
    PhysicsWorld world;
    Scene& scene = engine.scene();
    GameObject* enemy = nullptr;
    EnemyFireScript* script = nullptr;
    // Tells new projectiles from known ones by address. That works because none is destroyed
    // during a run, so no address is used twice.
    std::set<const GameObject*> seen;
    std::vector<Salvo> salvos;

    // With the default yaw of 20 no line runs along a world axis, so a shot that ignored the
    // enemy's rotation would be noticed.
    explicit Field(float fireTime, float yaw = 20) {
        // Game time is static, so without the reset salvo times would continue from the test
        // before.
        Time::Reset();
        engine.AddSystem(world);
        const game::FiringEnemyTemplates tpl = game::BuildFiringEnemyTemplates(scene);
        // Changed on the template before anything is fired, so the projectiles made from it get
        // the value.
        tpl.ammo->GetComponent<EnemyAmmoScript>()->lifeSpan =
            1000;  // keep every shot for the count
        enemy = &Instantiate(*tpl.enemy, {1, kEnemyY, -2}, Quat::Euler(0, yaw, 0));
        script = enemy->GetComponent<EnemyFireScript>();
        EXPECT_NE(script, nullptr);
        // EXPECT_NE does not stop the constructor, and the ASSERT macros cannot be used in one, so
        // the null case is guarded by hand.
        if (script != nullptr) script->Init({5, 5, 5}, fireTime);
    }

    /// Runs frames, recording every projectile in the frame it appears.
    void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i) {
            engine.Frame(dt);
            // Time is read after the frame and includes its dt: a salvo fired in the very first
            // frame is recorded at dt, not at 0.
            Salvo fresh{Time::time(), {}};
            for (Transform* root : scene.roots()) {
                GameObject& go = root->gameObject();
                // insert reports false for an object already recorded, so each shot is stored
                // once, in the frame it first appears.
                if (go.GetComponent<EnemyAmmoScript>() == nullptr || !seen.insert(&go).second)
                    continue;
                auto* body = go.GetComponent<Rigidbody>();
                // A projectile without a body is recorded with zero velocity, which the later
                // speed checks reject.
                fresh.shots.push_back(
                    {go.transform().position(), body ? body->velocity() : Vec3{}, &go});
            }
            // Frames without new shots add nothing. Shots spread over two frames would appear as
            // two salvos and fail the count of four.
            if (!fresh.shots.empty()) salvos.push_back(fresh);
        }
    }
};

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance,
                const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST(EnemyFireScriptTest, TemplateSetsProjectileSpawnPointsAndSpeed) {
    Engine engine;
    const game::FiringEnemyTemplates tpl = game::BuildFiringEnemyTemplates(engine.scene());
    EXPECT_EQ(tpl.enemy->tag, "enemy");
    EXPECT_EQ(tpl.ammo->tag, "enemy") << "projectiles count as enemies for the cubes";
    const auto* script = tpl.enemy->GetComponent<EnemyFireScript>();
    ASSERT_NE(script, nullptr);
    // The handle is expected to refer to the body of this very template, not to a copy of it.
    EXPECT_EQ(script->projectile.get(), tpl.ammo->GetComponent<Rigidbody>());
    EXPECT_GT(script->ammoSpeed, 0.0f);
    for (const auto* p :
         {&script->spawnPoint1, &script->spawnPoint2, &script->spawnPoint3, &script->spawnPoint4}) {
        ASSERT_TRUE(static_cast<bool>(*p));
        // Being below the enemy, the spawn points turn with it, and that is what turns the lines
        // from salvo to salvo.
        EXPECT_TRUE((*p)->IsChildOf(tpl.enemy->transform()));
    }
    ASSERT_GE(tpl.enemy->transform().childCount(), 2);
    EXPECT_FALSE(tpl.enemy->transform().GetChild(1).gameObject().activeSelf())
        << "hit marker starts hidden";
    const auto* body = tpl.ammo->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    // Without gravity and under physics control, a shot keeps its height and its velocity.
    EXPECT_FALSE(body->isKinematic());
    EXPECT_FALSE(body->useGravity());
    EXPECT_GT(tpl.ammo->GetComponent<EnemyAmmoScript>()->lifeSpan, 0.0f);
}

TEST(EnemyFireScriptTest, SalvosOfFourComeAfterHalfASecondAndFireTime) {
    struct Case {
        float dt, fireTime;
        int frames;
        std::vector<double> times;  // seconds after the first frame
    };
    // The period is 0.5 s plus fireTime: fireTime 2 gives 2.5 s. 400 frames of 0.02 s make 8 s,
    // enough for 0, 2.5, 5 and 7.5 but not for 10. The rows at 1/60 s cover the same spans, so the
    // times must not depend on the frame rate.
    const Case cases[] = {
        {0.02f, 2, 400, {0, 2.5, 5, 7.5}},
        {1.0f / 60, 2, 480, {0, 2.5, 5, 7.5}},
        {0.02f, 1, 175, {0, 1.5, 3}},
        {1.0f / 60, 1, 210, {0, 1.5, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("dt " + std::to_string(c.dt) + " fireTime " + std::to_string(c.fireTime));
        Field f(c.fireTime);
        f.Frames(c.frames, c.dt);
        ASSERT_EQ(f.salvos.size(), c.times.size());
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            // Subtracting dt turns the recorded time into seconds after the first frame, so the
            // first salvo counts as 0.
            EXPECT_NEAR(f.salvos[i].time - c.dt, c.times[i], 1e-4) << "salvo " << i;
            EXPECT_EQ(f.salvos[i].shots.size(), 4u) << "salvo " << i;
        }
    }
}

TEST(EnemyFireScriptTest, EachSalvoFiresForwardBackRightLeftAtAmmoSpeedTimesFrameTime) {
    struct Case {
        float dt;
        float speed;  // units per second with the template's ammoSpeed
    };
    // Velocity is ammoSpeed times the frame time, so it differs with the frame rate: 210 * 0.02 =
    // 4.2 and 210 / 60 = 3.5.
    for (const Case c : {Case{0.02f, 4.2f}, Case{1.0f / 60, 3.5f}}) {
        SCOPED_TRACE("dt " + std::to_string(c.dt));
        Field f(0.5f);
        ASSERT_FLOAT_EQ(f.script->ammoSpeed, game::kFiringEnemyAmmoSpeed);
        // With fireTime 0.5 a salvo comes every second, so 2.2 s contain those at 0, 1 and 2.
        // Rounding matters because 2.2 / dt need not come out as a whole number.
        f.Frames(static_cast<int>(std::lround(2.2 / c.dt)), c.dt);  // three salvos
        ASSERT_EQ(f.salvos.size(), 3u);
        for (std::size_t s = 0; s < f.salvos.size(); ++s) {
            // The enemy turns by 30 degrees between salvos, so it faces 20, 50 and then 80.
            const Quat facing = Quat::Euler(0, 20 + 30.0f * static_cast<float>(s), 0);
            const Vec3 fwd = facing * Vec3::Forward(), right = facing * Vec3::Right();
            // In the order in which the shots are fired; shots[k] is compared with dirs[k], so a
            // swapped pair fails.
            const Vec3 dirs[4] = {fwd, -fwd, right, -right};
            const Salvo& salvo = f.salvos[s];
            ASSERT_EQ(salvo.shots.size(), 4u);
            for (int k = 0; k < 4; ++k) {
                const std::string what =
                    "salvo " + std::to_string(s) + " shot " + std::to_string(k + 1);
                ExpectNear(salvo.shots[k].velocity, dirs[k] * c.speed, 1e-3f, what + " velocity");
                // Each starts at its own spawn point, 0.75 out along its line.
                ExpectNear(salvo.shots[k].position, Vec3{1, kEnemyY, -2} + dirs[k] * 0.75f, 1e-3f,
                           what + " start");
            }
        }
        // And they really fly so: the first shot after about one second of physics.
        const Shot& first = f.salvos[0].shots[0];
        const float flown = Distance(first.object->transform().position(), first.position);
        const double age = Time::time() - f.salvos[0].time;
        // At 0.02 s the shot has flown for 2.2 - 0.02 = 2.18 s, about 9.16 units at 4.2. The
        // tolerance is slightly more than one such frame of flight.
        EXPECT_NEAR(flown, c.speed * static_cast<float>(age), c.speed * 0.021f);
    }
}

TEST(EnemyFireScriptTest, LinesRepeatEveryThirdSalvoAndTheThirteenthMatchesTheFirst) {
    Field f(0.5f);  // a salvo every second
    // 630 frames are 12.6 s, which holds the salvos at 0 to 12 s, thirteen in all.
    f.Frames(630, 0.02f);
    ASSERT_GE(f.salvos.size(), 13u);
    const Salvo& first = f.salvos[0];
    // Compares without regard to order, as after a quarter turn the same four lines are taken by
    // different shots. Looking up only the shots of `a` in `b` is enough because the four lines
    // differ.
    auto sameSet = [](const Salvo& a, const Salvo& b) {
        for (const Shot& x : a.shots) {
            bool found = false;
            for (const Shot& y : b.shots)
                found = found || (Distance(x.velocity, y.velocity) < 1e-3f &&
                                  Distance(x.position, y.position) < 1e-3f);
            if (!found) return false;
        }
        return true;
    };
    EXPECT_FALSE(sameSet(f.salvos[1], first)) << "the second salvo is turned";
    EXPECT_FALSE(sameSet(f.salvos[2], first));
    EXPECT_TRUE(sameSet(f.salvos[3], first)) << "a quarter turn later the lines are the first ones";
    // The forward shot after a quarter turn takes the line the first right shot took.
    ExpectNear(f.salvos[3].shots[0].velocity, first.shots[2].velocity, 1e-3f,
               "fourth forward = first right");
    // The dot product of two unit vectors is the cosine of the angle between them, so the value
    // should be about 0.866 for one turn of 30 degrees.
    const float cos30 =
        Dot(f.salvos[1].shots[0].velocity.Normalized(), first.shots[0].velocity.Normalized());
    EXPECT_NEAR(cos30, std::cos(30.0f * 3.14159265f / 180), 1e-4f);
    // Twelve turns of 30 degrees make a full circle, so here the shots must match one by one and
    // not just as a set.
    for (int k = 0; k < 4; ++k) {
        ExpectNear(f.salvos[12].shots[k].velocity, first.shots[k].velocity, 1e-3f,
                   "thirteenth, velocity");
        ExpectNear(f.salvos[12].shots[k].position, first.shots[k].position, 1e-3f,
                   "thirteenth, start");
    }
}

TEST(EnemyFireScriptTest, ADeactivatedEnemyFiresNoMoreAlsoAfterItComesBack) {
    Field f(1);
    f.Frames(100, 0.02f);  // salvos at 0 and 1.5 s
    ASSERT_EQ(f.salvos.size(), 2u);
    f.enemy->SetActive(false);
    // One second passes while the enemy is inactive; with a period of 1.5 s the third salvo would
    // come due at 3 s, after it is active again.
    f.Frames(50, 0.02f);
    f.enemy->SetActive(true);
    // Six more seconds would hold four salvos if activation resumed or restarted the firing.
    f.Frames(300, 0.02f);
    EXPECT_EQ(f.salvos.size(), 2u);
    for (const Salvo& s : f.salvos)
        for (const Shot& shot : s.shots)
            EXPECT_FALSE(shot.object->destroyQueued()) << "shots in flight live on";
}

}  // namespace
