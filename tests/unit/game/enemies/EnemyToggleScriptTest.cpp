// The toggling enemy frame by frame: phase lengths for several toggle times, where every jump
// lands, the collider only while shown, and that nothing restarts the cycle once it stopped.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/time/Random.h"
#include "engine/time/Time.h"
#include "game/core/GameManager.h"
#include "game/enemies/BouncingAndTogglingTemplates.h"
#include "game/enemies/EnemyToggleScript.h"

using namespace engine;
using game::EnemyToggleScript;

namespace {

constexpr float kDt = 0.02f;

enum class Phase { hidden, pending, shown, broken };

const char* PhaseName(Phase p) {
    switch (p) {
        case Phase::hidden:
            return "hidden";
        case Phase::pending:
            return "pending";
        case Phase::shown:
            return "shown";
        case Phase::broken:
            return "broken";
    }
    return "?";
}

/// One run of a phase: which, and for how many frames of 0.02 s it was seen.
struct PhaseRun {
    Phase phase;
    int frames;
};

class ContactCounter : public Component {
public:
    int contacts = 0;
    void OnCollisionEnter(const Collision&) override { ++contacts; }
};

class EnemyToggleScriptTest : public ::testing::Test {
protected:
    EnemyToggleScriptTest() {
        Time::Reset();
        engine.AddSystem(world);
        templ = &game::BuildTogglingEnemyTemplate(scene);
        // A level manager that is never woken: only its centerObj is read.
        GameObject& managerObj = scene.CreateObject("manager");
        managerObj.SetActive(false);
        manager = &managerObj.AddComponent<game::GameManager>();
        GameObject& center = scene.CreateObject("Center");
        center.transform().SetPosition(kCentre);
        manager->centerObj = center.transform();
        game::GameManager::instance = manager;
    }
    ~EnemyToggleScriptTest() override { game::GameManager::instance = nullptr; }

    /// A clone of the real template, set up as the level table does.
    GameObject& Spawn(float toggleTime, float range = 4) {
        GameObject& e = scene.Instantiate(*templ, Vec3{1, 0.8f, 1}, Quat{}, nullptr);
        e.GetComponent<EnemyToggleScript>()->Init(toggleTime, range);
        return e;
    }
    static Phase PhaseOf(const GameObject& e) {
        const GameObject& body = e.transform().GetChild(4).gameObject();
        const bool active = body.activeSelf();
        const bool drawn = body.GetComponent<MeshRenderer>()->enabled();
        const bool solid = e.GetComponent<Collider>()->enabled();
        if (active && drawn && solid) return Phase::shown;
        if (active && !drawn && !solid) return Phase::pending;
        if (!active && !drawn && !solid) return Phase::hidden;
        return Phase::broken;
    }
    /// Runs `frames` frames and returns the phases seen, including the one before the first
    /// frame, merged into runs; also collects every distinct position taken.
    std::vector<PhaseRun> Watch(const GameObject& e, int frames,
                                std::vector<Vec3>* jumps = nullptr) {
        std::vector<PhaseRun> runs{{PhaseOf(e), 1}};
        Vec3 at = e.transform().position();
        if (jumps != nullptr) jumps->push_back(at);
        for (int i = 0; i < frames; ++i) {
            engine.Frame(kDt);
            const Phase p = PhaseOf(e);
            if (p == runs.back().phase) {
                ++runs.back().frames;
            } else {
                runs.push_back({p, 1});
            }
            const Vec3 now = e.transform().position();
            // The physics write-back may round the pose by an ulp; a jump moves it for real.
            if (jumps != nullptr && Distance(now, at) > 1e-3f) jumps->push_back(now);
            at = now;
        }
        return runs;
    }
    static std::string Describe(const std::vector<PhaseRun>& runs) {
        std::string s;
        for (const PhaseRun& r : runs)
            s += std::string(PhaseName(r.phase)) + ":" + std::to_string(r.frames) + " ";
        return s;
    }

    static constexpr Vec3 kCentre{2, 0.5f, -1};
    Engine engine;
    PhysicsWorld world;
    Scene& scene = engine.scene();
    GameObject* templ = nullptr;
    game::GameManager* manager = nullptr;
};

TEST_F(EnemyToggleScriptTest, PhaseLengthsFollowTheToggleTime) {
    struct Case {
        float toggleTime;
        int hidden, shown;  // frames; pending is always 75 (1.5 s)
    };
    const Case cases[] = {{2, 25, 25},
                          {3, 75, 75},
                          {3.5f, 100, 100},
                          {5, 175, 175},
                          // 1.5 s or less: the hidden and shown phases end at the next frame
                          {1.5f, 1, 1},
                          {1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "toggleTime " << c.toggleTime);
        Random::InitState(3);
        GameObject& e = Spawn(c.toggleTime);
        // Created hidden, so the first run opens with the pending phase at once.
        const int cycle = c.hidden + 75 + c.shown;
        const std::vector<PhaseRun> runs = Watch(e, 75 + c.shown + 2 * cycle);
        SCOPED_TRACE(Describe(runs));
        const std::vector<PhaseRun> expected = {
            {Phase::pending, 75}, {Phase::shown, c.shown}, {Phase::hidden, c.hidden},
            {Phase::pending, 75}, {Phase::shown, c.shown}, {Phase::hidden, c.hidden},
            {Phase::pending, 75}, {Phase::shown, c.shown}, {Phase::hidden, 1}};
        ASSERT_EQ(runs.size(), expected.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].phase, expected[i].phase) << "run " << i;
            EXPECT_EQ(runs[i].frames, expected[i].frames) << "run " << i;
        }
        scene.Destroy(e);
        engine.Frame(kDt);
    }
}

TEST_F(EnemyToggleScriptTest, JumpsLandNearTheCentreAtEveryRunStartOnly) {
    // The jumps follow the random sequence exactly: replay it from the same seed.
    Random::InitState(11);
    std::vector<Vec3> expected;
    for (int i = 0; i < 40; ++i) {
        const Vec3 c = Random::insideUnitCircle();
        expected.push_back(kCentre + Vec3{4 * c.x, 0.1f, 4 * c.y});
    }
    Random::InitState(11);
    GameObject& e = Spawn(2, 2.3f);  // the stored range does not shrink the jumps
    std::vector<Vec3> jumps;
    const std::vector<PhaseRun> runs = Watch(e, 40 * 50, &jumps);
    // One jump at the start of every hidden and every pending phase (the first at creation),
    // none while shown.
    std::size_t runStarts = 0;
    for (const PhaseRun& r : runs) runStarts += r.phase != Phase::shown ? 1 : 0;
    ASSERT_GE(jumps.size(), 30u);
    EXPECT_EQ(jumps.size(), runStarts) << Describe(runs);
    float farthest = 0;
    for (std::size_t i = 0; i < jumps.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "jump " << i);
        EXPECT_LT(Distance(jumps[i], expected[i]), 1e-5f);
        const float dx = jumps[i].x - kCentre.x, dz = jumps[i].z - kCentre.z;
        EXPECT_LE(std::sqrt(dx * dx + dz * dz), 4.0f + 1e-5f);
        EXPECT_NEAR(jumps[i].y, kCentre.y + 0.1f, 1e-5f);
        farthest = std::max(farthest, std::sqrt(dx * dx + dz * dz));
    }
    EXPECT_GT(farthest, 3.0f) << "jumps use the whole disc of radius 4";
    EXPECT_LT(
        Distance(e.GetComponent<EnemyToggleScript>()->random, expected[jumps.size() - 1] - kCentre),
        1e-5f);
}

TEST_F(EnemyToggleScriptTest, OnlyTheShownEnemyTouchesCubes) {
    // A popped cube (kinematic) under every spot a jump can reach.
    GameObject& cube = scene.CreateObject("cube");
    cube.transform().SetPosition(kCentre + Vec3{0, 0.5f, 0});
    cube.AddComponent<BoxCollider>(Vec3{10, 0.94f, 10});
    cube.AddComponent<Rigidbody>().SetIsKinematic(true);
    auto& counter = cube.AddComponent<ContactCounter>();
    Random::InitState(5);
    GameObject& e = Spawn(2);
    int firstContactFrame = -1;
    for (int frame = 1; frame <= 75 + 25 + 25 + 75 + 2; ++frame) {
        engine.Frame(kDt);
        if (PhaseOf(e) != Phase::shown) {
            EXPECT_FALSE(e.GetComponent<Collider>()->isSimulated()) << "frame " << frame;
        }
        if (counter.contacts > 0 && firstContactFrame < 0) firstContactFrame = frame;
    }
    // Shown at frame 75; the contact is reported by the next physics step.
    EXPECT_EQ(firstContactFrame, 76);
    EXPECT_EQ(counter.contacts, 2) << "once per shown phase";
}

TEST_F(EnemyToggleScriptTest, StartingShownBeginsByHiding) {
    // A template variant that starts shown.
    templ->transform().GetChild(4).gameObject().SetActive(true);
    templ->transform().GetChild(4).gameObject().GetComponent<MeshRenderer>()->SetEnabled(true);
    templ->GetComponent<Collider>()->SetEnabled(true);
    Random::InitState(2);
    GameObject& e = Spawn(3);
    const std::vector<PhaseRun> runs = Watch(e, 75 + 75 + 10);
    ASSERT_GE(runs.size(), 3u) << Describe(runs);
    EXPECT_EQ(runs[0].phase, Phase::hidden);
    EXPECT_EQ(runs[0].frames, 75);
    EXPECT_EQ(runs[1].phase, Phase::pending);
    EXPECT_EQ(runs[1].frames, 75);
    EXPECT_EQ(runs[2].phase, Phase::shown);
}

TEST_F(EnemyToggleScriptTest, SwitchedBackOnItStaysAsItWasInWhicheverPhase) {
    struct Case {
        const char* how;
        void (*set)(GameObject& enemy, bool on);
        int framesBefore;  // from creation with toggleTime 2: pending 75, shown 25, hidden 25
        Phase phase;
    };
    auto object = [](GameObject& e, bool on) { e.SetActive(on); };  // death, then the continue
    auto component = [](GameObject& e, bool on) {
        e.GetComponent<EnemyToggleScript>()->SetEnabled(on);
    };
    const Case cases[] = {
        {"object", object, 40, Phase::pending},
        {"object", object, 80, Phase::shown},
        {"object", object, 110, Phase::hidden},
        {"component", component, 80, Phase::shown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " off while " + PhaseName(c.phase));
        Random::InitState(9);
        GameObject& e = Spawn(2);
        Watch(e, c.framesBefore);
        ASSERT_EQ(PhaseOf(e), c.phase);
        const Vec3 at = e.transform().position();
        c.set(e, false);
        for (int i = 0; i < 200; ++i) engine.Frame(kDt);
        c.set(e, true);
        const std::vector<PhaseRun> runs = Watch(e, 300);
        EXPECT_EQ(runs.size(), 1u) << Describe(runs);
        EXPECT_EQ(runs.front().phase, c.phase) << Describe(runs);
        EXPECT_EQ(e.transform().position(), at) << "no jump either";
        scene.Destroy(e);
        engine.Frame(kDt);
    }
}

TEST_F(EnemyToggleScriptTest, TemplateHasTheStructureTheGameReliesOn) {
    EXPECT_EQ(templ->tag, "enemy");
    ASSERT_GE(templ->transform().childCount(), 5);
    EXPECT_FALSE(templ->transform().GetChild(1).gameObject().activeSelf())
        << "hit marker starts hidden";
    ASSERT_NE(templ->transform().GetChild(4).gameObject().GetComponent<MeshRenderer>(), nullptr);
    ASSERT_NE(templ->GetComponent<Collider>(), nullptr) << "the collider is on the root";
    auto* rb = templ->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_FALSE(rb->isKinematic()) << "kinematic bodies never meet the cubes";
    EXPECT_FALSE(rb->useGravity());
    EXPECT_EQ(PhaseOf(*templ), Phase::hidden);
    for (int i : {0, 2, 3})
        EXPECT_EQ(
            templ->transform().GetChild(i).gameObject().GetComponentInChildren<MeshRenderer>(true),
            nullptr)
            << "child " << i << " would show while the enemy is hidden";
    auto* script = templ->GetComponent<EnemyToggleScript>();
    ASSERT_NE(script, nullptr);
    EXPECT_GT(script->toggleTime, 1.5f);

    // Without a level manager, jumps are about the world origin.
    game::GameManager::instance = nullptr;
    Random::InitState(4);
    GameObject& e = Spawn(2);
    EXPECT_LE((Vec3{e.transform().position().x, 0, e.transform().position().z}).Length(), 4.0f);
    EXPECT_FLOAT_EQ(e.transform().position().y, 0.1f);
}

}  // namespace
