// The particle pool (emission, the pooling limit, lifetimes, curves over life, motion) and the
// 3D particle component: one shared draw group, no objects made per particle, time held.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/fx/ParticlePool.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/time/Random.h"
#include "engine/time/Time.h"

using namespace engine;

namespace {

// Equal ends make the lifetime range a single value, and zero speed leaves a particle where it was
// emitted unless gravity moves it. Tests built on this can therefore predict ages and positions
// exactly, whatever the pool's random numbers are.
ParticleSettings Still(int capacity, float lifetime) {
    ParticleSettings s;
    s.capacity = capacity;
    s.lifetime = {lifetime, lifetime};
    s.speed = {0, 0};
    return s;
}

TEST(ParticlePoolTest, EmitsIntoFreeSlotsOnlyAndDropsWhatDoesNotFit) {
    // Emit returns how many particles it really started, not how many were asked for: of 8 slots
    // the first call takes 5, the second the remaining 3, and the third finds none.
    ParticlePool pool(Still(8, 1));
    EXPECT_EQ(pool.Emit(5), 5);
    EXPECT_EQ(pool.Emit(5), 3) << "only three slots were free";
    EXPECT_EQ(pool.Emit(1), 0);
    EXPECT_EQ(pool.liveCount(), 8);
    EXPECT_EQ(pool.capacity(), 8);
    EXPECT_EQ(pool.Emit(-3), 0);
    EXPECT_EQ(ParticlePool(Still(0, 1)).capacity(), 1) << "a pool holds at least one";
}

TEST(ParticlePoolTest, ParticlesDieWhenTheirAgeReachesTheLifetimeAndTheirSlotsAreReused) {
    ParticlePool pool(Still(4, 0.5f));
    pool.Emit(4);
    // 24 steps of 0.02 s give an age of 0.48 s, one step short of the 0.5 s lifetime. The 25th
    // step reaches it, and reaching it is enough to die.
    for (int i = 0; i < 24; ++i) pool.Step(0.02f);
    EXPECT_EQ(pool.liveCount(), 4) << "0.48 s old";
    pool.Step(0.02f);
    EXPECT_EQ(pool.liveCount(), 0) << "0.5 s old: the lifetime is over";
    // Steps of zero, negative or NaN length must leave the pool usable: the emission after them
    // still gets all four slots, with ages starting from 0.
    pool.Step(0.0f);
    pool.Step(-1.0f);
    pool.Step(NAN);
    EXPECT_EQ(pool.Emit(4), 4) << "every slot is free again";
    for (const Particle& p : pool.particles()) EXPECT_FLOAT_EQ(p.age, 0) << "a fresh particle";
    pool.Clear();
    EXPECT_EQ(pool.liveCount(), 0);
}

TEST(ParticlePoolTest, SizeAndColourFollowTheirCurvesOverLife) {
    ParticleSettings s = Still(1, 2);
    s.size = {2, 2};
    // Curve keys are placed by the fraction of life passed, not by seconds, and the curve's value
    // multiplies the size the particle started with.
    s.sizeOverLife = {{0, 1}, {0.5f, 0.5f}, {1, 0}};
    s.colorOverLife = {{0.2f, Color(1, 0, 0, 1)}, {0.6f, Color(0, 0, 1, 0)}};
    ParticlePool pool(s);
    pool.Emit(1);
    struct Case {
        float age;  // of a 2 s life
        float size;
        Color color;
    };
    // Worked for age 0.5: the fraction is 0.5 / 2 = 0.25. The size curve is halfway from 1 to 0.5,
    // so 0.75 * 2 = 1.5. Between the colour keys at 0.2 and 0.6 the fraction lies (0.25 - 0.2) /
    // 0.4 = 0.125 of the way, which leaves red and alpha at 0.875 and brings blue to 0.125.
    const Case cases[] = {
        {0.0f, 2.0f, Color(1, 0, 0, 1)},  // before the first colour key: held
        {0.5f, 1.5f, Color(0.875f, 0, 0.125f, 0.875f)},
        {1.0f, 1.0f, Color(0.25f, 0, 0.75f, 0.25f)},
        {1.5f, 0.5f, Color(0, 0, 1, 0)},  // past the last colour key: held
        {1.9f, 0.1f, Color(0, 0, 1, 0)},
    };
    float age = 0;
    for (const Case& c : cases) {
        // Step takes elapsed time, while the table holds absolute ages, so only the difference is
        // passed. The rows must therefore stay in ascending order and below the 2 s lifetime.
        pool.Step(c.age - age);
        age = c.age;
        const Particle& p = pool.particles()[0];
        ASSERT_TRUE(p.alive) << c.age;
        EXPECT_NEAR(pool.SizeOf(p), c.size, 1e-4f) << c.age;
        const Color got = pool.ColorOf(p);
        EXPECT_NEAR(got.r, c.color.r, 1e-4f) << c.age;
        EXPECT_NEAR(got.b, c.color.b, 1e-4f) << c.age;
        EXPECT_NEAR(got.a, c.color.a, 1e-4f) << c.age;
    }
    ParticlePool plain(Still(1, 1));
    plain.Emit(1);
    EXPECT_EQ(plain.ColorOf(plain.particles()[0]), Color::White()) << "no colour keys: white";
}

TEST(ParticlePoolTest, LaunchesWithinTheSpreadAndSpeedRangeThenFallsUnderGravityAndDrag) {
    ParticleSettings s;
    s.capacity = 64;
    s.lifetime = {10, 10};
    s.speed = {2, 4};
    s.direction = {0, 0, 1};
    s.spread = 30;
    ParticlePool pool(s, 7);
    pool.Emit(64, {1, 2, 3});
    // The emission filled all 64 slots, so this walk over the whole pool meets live particles
    // only.
    for (const Particle& p : pool.particles()) {
        EXPECT_EQ(p.position, (Vec3{1, 2, 3}));
        const float speed = p.velocity.Length();
        EXPECT_GE(speed, 2 - 1e-4f);
        EXPECT_LE(speed, 4 + 1e-4f);
        // The spread is the largest angle from the launch axis, not the full width of the cone:
        // the cosine between the unit velocity and the axis may not drop below cos 30°, about
        // 0.866.
        EXPECT_GE(Dot(p.velocity / speed, Vec3{0, 0, 1}), std::cos(30 * kDeg2Rad) - 1e-4f);
    }
    // A launch direction given to Emit replaces the settings' one.
    pool.Clear();
    // Without the Clear before it this would emit nothing, as the first 64 particles live for 10 s
    // and still hold every slot.
    pool.Emit(64, {}, {1, 0, 0});
    for (const Particle& p : pool.particles())
        EXPECT_GE(Dot(p.velocity.Normalized(), Vec3{1, 0, 0}), std::cos(30 * kDeg2Rad) - 1e-4f);

    // Dropped from rest: y = -g t^2 / 2 (the step integrates the velocity first, so a little
    // further); with drag it falls less far.
    for (float drag : {0.0f, 2.0f}) {
        ParticleSettings f = Still(1, 10);
        f.gravity = {0, -10, 0};
        f.drag = drag;
        ParticlePool falling(f);
        falling.Emit(1);
        // 100 steps of 0.01 s make one second. With the velocity updated first, the fall is 10 *
        // 0.01² * (1 + 2 + ... + 100) = 0.001 * 5050 = 5.05, against 5 for the exact formula.
        for (int i = 0; i < 100; ++i) falling.Step(0.01f);
        const float y = falling.particles()[0].position.y;
        if (drag == 0) {
            EXPECT_NEAR(y, -5.05f, 0.01f);
        } else {
            EXPECT_GT(y, -3.5f) << "drag slows the fall";
        }
    }
}

TEST(ParticlePoolTest, DrawsItsOwnRandomNumbersSoTheGameSequenceStaysTheSame) {
    Random::InitState(99);
    // Notes the first two values of the sequence, then seeds again and uses up the first. Whatever
    // the pools do in between, the next draw must still be the second; a single value taken by a
    // pool would shift it.
    const float first = Random::value(), second = Random::value();
    Random::InitState(99);
    EXPECT_EQ(Random::value(), first);
    ParticleSettings s;
    s.capacity = 32;
    ParticlePool a(s, 5), b(s, 5);
    a.Emit(32);
    b.Emit(32);
    EXPECT_EQ(Random::value(), second) << "an emission takes nothing from engine::Random";
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(a.particles()[i].velocity, b.particles()[i].velocity) << "same seed, same burst";
}

class ParticleSystemTest : public ::testing::Test {
protected:
    // Time is static and outlives the fixture, so each test has to start it over.
    void SetUp() override { Time::Reset(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(0.02f);
    }
    /// A template of `capacity` particles living 0.1 s, burst whole on enable.
    GameObject& Template(int capacity, MaterialPtr material = nullptr) {
        GameObject& t = scene.CreateTemplate("Burst");
        ParticleSettings s = Still(capacity, 0.1f);
        // Particles have to move here, or the test that freezes them could not tell a held
        // position from a running one.
        s.speed = {1, 1};
        auto& system = t.AddComponent<ParticleSystem>(
            s, GetPrimitiveMesh(PrimitiveType::cube),
            material ? material : std::make_shared<Material>(Color::White(), "bits"));
        system.burstOnEnable = capacity;
        return t;
    }
    /// The live renderers drawing `system`'s particles.
    static std::vector<MeshRenderer*> Drawn(const ParticleSystem& system) {
        std::vector<MeshRenderer*> out;
        for (MeshRenderer* r : MeshRenderer::liveRenderers())
            if (r->transform().IsChildOf(system.transform())) out.push_back(r);
        return out;
    }

    Engine engine;
    Scene& scene = engine.scene();
};

TEST_F(ParticleSystemTest, ABurstIsOneDrawGroupAndTheStopActionFollowsTheLastParticle) {
    struct Case {
        ParticleStopAction action;
        bool activeAfter;
        bool existsAfter;
    };
    for (const Case c : {Case{ParticleStopAction::none, true, true},
                         Case{ParticleStopAction::disable, false, true},
                         Case{ParticleStopAction::destroy, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.action));
        GameObject& tmpl = Template(6);
        tmpl.GetComponent<ParticleSystem>()->stopAction = c.action;
        Ref<GameObject> clone = Instantiate(tmpl, Vec3{1, 2, 3}, Quat::Identity());
        // Held through Ref because the destroy case removes the object during the loop; the Ref to
        // the clone then tests false, which is how its end is noticed.
        Ref<ParticleSystem> system = *clone->GetComponent<ParticleSystem>();
        EXPECT_TRUE(Drawn(*system).empty()) << "nothing drawn before the burst";
        Frames(1);
        EXPECT_EQ(system->liveCount(), 6);
        const auto drawn = Drawn(*system);
        ASSERT_EQ(drawn.size(), 6u);
        for (MeshRenderer* r : drawn) {
            EXPECT_EQ(r->mesh(), drawn[0]->mesh()) << "one mesh";
            EXPECT_EQ(r->sharedMaterial(), system->drawMaterial()) << "one material";
        }
        Frames(5);  // past 0.1 s: the last particle dies; a destroy takes effect at the frame end
        ASSERT_EQ(static_cast<bool>(clone), c.existsAfter);
        // Looks through all live renderers instead of calling Drawn, since in the destroy case
        // there is no system left to ask.
        for (MeshRenderer* r : MeshRenderer::liveRenderers())
            EXPECT_NE(r->gameObject().name, "Particle") << "no particle drawn once they are gone";
        if (clone) {
            EXPECT_EQ(system->liveCount(), 0);
            EXPECT_EQ(clone->activeSelf(), c.activeAfter);
        }
    }
}

TEST_F(ParticleSystemTest, BurstsMakeNoObjectsAfterTheFirstFrameAndFillOnlyThePool) {
    Ref<GameObject> clone = Instantiate(Template(4), Vec3{}, Quat::Identity());
    auto* system = clone->GetComponent<ParticleSystem>();
    // Counted before the first frame, so even the first burst may leave no additional objects
    // behind.
    const std::size_t objects = scene.objectCount();
    for (int round = 0; round < 3; ++round) {
        Frames(1);
        EXPECT_EQ(system->Emit(10), 0) << "the pool is full";
        // Six more frames bring the burst to 0.14 s, past its 0.1 s life, which frees all four
        // slots. The particles emitted by hand then get six frames of their own, 0.12 s, before
        // the next round.
        Frames(6);
        EXPECT_EQ(system->Emit(10), 4) << "four slots, whatever is asked";
        Frames(6);
        // Switching off and on only arms the burst; it appears in the next frame, the one that
        // opens the following round.
        clone->SetActive(false);
        clone->SetActive(true);  // another burst on enable
    }
    EXPECT_EQ(scene.objectCount(), objects);
}

TEST_F(ParticleSystemTest, ATimeScaleOfZeroHoldsBackTheBurstAndFreezesTheParticles) {
    Ref<GameObject> clone = Instantiate(Template(3), Vec3{}, Quat::Identity());
    auto* system = clone->GetComponent<ParticleSystem>();
    // Set before any frame has run, while the burst from Instantiate is still waiting.
    system->timeScale = 0;
    Frames(10);
    EXPECT_EQ(system->liveCount(), 0) << "the burst waits for time to pass";
    EXPECT_TRUE(system->isPlaying());
    system->timeScale = 1;
    Frames(1);
    ASSERT_EQ(system->liveCount(), 3);
    system->timeScale = 0;
    // A copy, not a reference, because the pool would otherwise change the value being compared
    // against.
    const Vec3 at = system->pool().particles()[0].position;
    // 20 frames are 0.4 s, four whole lifetimes, so any ageing at all during the hold would show.
    Frames(20);
    EXPECT_EQ(system->liveCount(), 3) << "no ageing while held";
    EXPECT_EQ(system->pool().particles()[0].position, at);
    system->timeScale = 1;
    Frames(6);
    EXPECT_EQ(system->liveCount(), 0);
}

TEST_F(ParticleSystemTest, ColourOverLifeTintsAnOwnCopyOfTheMaterial) {
    // White as the base colour, so the tint expected below is simply the curve's own colour.
    auto shared = std::make_shared<Material>(Color(1, 1, 1), "shared");
    GameObject& tmpl = Template(2, shared);
    // Changed on the template before Instantiate, so that the clone starts out with these keys.
    tmpl.GetComponent<ParticleSystem>()->settings.colorOverLife = {{0, Color(1, 0, 0)},
                                                                   {1, Color(0, 0, 1)}};
    Ref<GameObject> clone = Instantiate(tmpl, Vec3{}, Quat::Identity());
    auto* system = clone->GetComponent<ParticleSystem>();
    Frames(3);  // 0.06 s into a 0.1 s life: the frame of the burst counts
    ASSERT_NE(system->drawMaterial(), shared);
    EXPECT_EQ(shared->color, Color(1, 1, 1)) << "the shared material is left alone";
    // 0.06 / 0.1 = 0.6 of the way from red to blue, hence 0.4 red and 0.6 blue. One material can
    // carry this colour for both particles because they were born in the same burst and share one
    // age.
    EXPECT_NEAR(system->drawMaterial()->color.r, 0.4f, 1e-3f);
    EXPECT_NEAR(system->drawMaterial()->color.b, 0.6f, 1e-3f);
}

}  // namespace
