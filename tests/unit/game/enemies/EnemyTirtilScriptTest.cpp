// The caterpillar: its four direction bands, the sticky probe against outline cells, and the
// body and tail following the head, all driven frame by frame with real physics.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/time/Random.h"
#include "engine/time/Time.h"
#include "game/enemies/CaterpillarTemplates.h"
#include "game/enemies/EnemyTirtilScript.h"

using namespace engine;
using game::CaterpillarPart;
using game::EnemyTirtilScript;

namespace {

constexpr float kDt = 0.02f;
constexpr float kEnemyY = 0.8f;  // enemy markers sit this high over the field
constexpr int kFramesPerHalfStepWait = 10;

/// A seed after which the next integer draw from [0, 101) is `draw`.
std::uint32_t SeedForDraw(int draw) {
    for (std::uint32_t seed = 1; seed < 100000; ++seed) {
        Random::InitState(seed);
        if (Random::Range(0, 101) == draw) return seed;
    }
    ADD_FAILURE() << "no seed draws " << draw;
    return 0;
}

/// Records the contacts its object receives.
class ContactRecorder : public Component {
public:
    std::vector<std::string> names;
    void OnCollisionEnter(const Collision& c) override {
        if (c.gameObject != nullptr) names.push_back(c.gameObject->name);
    }
};

/// One field with a caterpillar cloned from the real templates.
struct Field {
    Engine engine;
    PhysicsWorld world;
    Scene& scene = engine.scene();
    GameObject* head = nullptr;
    GameObject* body = nullptr;
    GameObject* tail = nullptr;
    EnemyTirtilScript* script = nullptr;

    Field() {
        Time::Reset();
        engine.AddSystem(world);
    }

    /// Clones the three parts at the given points; Init follows unless `init` is false.
    void Spawn(const Vec3& h, const Vec3& b, const Vec3& t, bool init = true) {
        const game::CaterpillarTemplates tpl = game::BuildCaterpillarTemplates(scene);
        head = &Instantiate(*tpl.head, h, Quat::Identity());
        body = &Instantiate(*tpl.body, b, Quat::Identity());
        tail = &Instantiate(*tpl.tail, t, Quat::Identity());
        script = head->GetComponent<EnemyTirtilScript>();
        ASSERT_NE(script, nullptr);
        if (init) script->Init(body->transform(), tail->transform(), 1.5f);
    }
    void SpawnTogether(const Vec3& at) { Spawn(at, at, at); }

    /// A cell wall of the field: static, tagged as an outline cell.
    GameObject& Wall(const Vec3& at, const Vec3& size = {0.94f, 0.94f, 0.94f}) {
        GameObject& go = scene.CreateObject("outline");
        go.tag = "outlineCube";
        go.transform().SetPosition(at);
        go.AddComponent<BoxCollider>(size);
        return go;
    }
    /// A popped cube: kinematic and untagged.
    GameObject& Cube(const Vec3& at, const Vec3& size = {0.94f, 0.94f, 0.94f}) {
        GameObject& go = scene.CreateObject("Cube");
        go.transform().SetPosition(at);
        go.AddComponent<BoxCollider>(size);
        go.AddComponent<Rigidbody>().SetIsKinematic(true);
        return go;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kDt);
    }
    /// Runs until the frame in which a crawl attempt starts; false if none within 2 s.
    bool UntilAttempt() {
        for (int i = 0; i < 100; ++i) {
            const float before = script->currentTime;
            engine.Frame(kDt);
            if (script->currentTime < before) return true;
        }
        return false;
    }
    /// One whole attempt whose draw is `draw` (the routine's rest included).
    void Attempt(int draw) {
        Random::InitState(SeedForDraw(draw));
        ASSERT_TRUE(UntilAttempt());
        ASSERT_EQ(script->randomDirection, draw);
        Frames(66);
    }

    Vec3 H() const { return head->transform().position(); }
    Vec3 B() const { return body->transform().position(); }
    Vec3 T() const { return tail->transform().position(); }
};

void ExpectNear(const Vec3& actual, const Vec3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

TEST(EnemyTirtilScriptTest, EachBandCrawlsOneUnitAndTurnsEveryPartToFaceTheWay) {
    struct Case {
        int draw;
        Vec3 travel;
        float yaw;
    };
    const Case cases[] = {
        {0, {1, 0, 0}, 180},   {25, {1, 0, 0}, 180},  {26, {-1, 0, 0}, 0}, {50, {-1, 0, 0}, 0},
        {51, {0, 0, -1}, -90}, {75, {0, 0, -1}, -90}, {76, {0, 0, 1}, 90}, {100, {0, 0, 1}, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("draw " + std::to_string(c.draw));
        Field f;
        // Scattered parts, out of the head's probe: each still moves exactly one unit.
        const Vec3 h{0, kEnemyY, 0}, b{6, kEnemyY, 6}, t{-6, kEnemyY, 5};
        f.Spawn(h, b, t);
        f.Attempt(c.draw);
        EXPECT_TRUE(f.script->canWalk);
        ExpectNear(f.H(), h + c.travel, "head");
        ExpectNear(f.B(), b + c.travel, "body");
        ExpectNear(f.T(), t + c.travel, "tail");
        for (GameObject* part : {f.head, f.body, f.tail}) {
            const Transform& facing = part->transform().GetChild(EnemyTirtilScript::kFacingChild);
            const Quat want = Quat::Euler(0, c.yaw, 0);
            const Vec3 got = facing.rotation() * Vec3::Right(), exp = want * Vec3::Right();
            ExpectNear(got, exp, part->name.c_str());
            // The look faces the pivot's -X: that is the way of travel.
            ExpectNear(facing.TransformDirection({-1, 0, 0}), c.travel, "facing");
        }
    }
}

TEST(EnemyTirtilScriptTest, HeadLeadsBodyAndTailInHalfStepsAndCrawlsEveryMoveTimer) {
    Field f;
    const Vec3 start{0.5f, kEnemyY, -0.5f};
    f.SpawnTogether(start);
    Random::InitState(SeedForDraw(80));  // +z
    f.Frames(70);                        // 1.4 s: nothing yet
    ExpectNear(f.H(), start, "head before the first crawl");
    ASSERT_TRUE(f.UntilAttempt());

    const Vec3 dz{0, 0, 0.5f};
    struct Sample {
        int frame;               // frames after the one in which the crawl started
        float head, body, tail;  // half-steps made
    };
    const Sample samples[] = {
        {0, 1, 0, 0},
        {kFramesPerHalfStepWait - 1, 1, 0, 0},
        {kFramesPerHalfStepWait, 2, 1, 0},
        {2 * kFramesPerHalfStepWait, 2, 2, 1},
        {3 * kFramesPerHalfStepWait, 2, 2, 2},
        {3 * kFramesPerHalfStepWait + 40, 2, 2, 2},
    };
    int at = 0;
    for (const Sample& s : samples) {
        f.Frames(s.frame - at);
        at = s.frame;
        SCOPED_TRACE("frame " + std::to_string(s.frame));
        ExpectNear(f.H(), start + dz * s.head, "head");
        ExpectNear(f.B(), start + dz * s.body, "body");
        ExpectNear(f.T(), start + dz * s.tail, "tail");
    }

    // The next attempt starts 1.5 s after the last one began.
    Random::InitState(SeedForDraw(80));
    f.Frames(73 - at);
    ExpectNear(f.H(), start + dz * 2, "head before the second crawl");
    int more = 0;
    while (f.H().z < start.z + 1.25f && more < 10) {
        f.Frames(1);
        ++more;
    }
    EXPECT_GE(73 + more, 74);
    EXPECT_LE(73 + more, 76);
    EXPECT_GT(f.H().z, start.z + 1.25f) << "a second crawl started";
}

TEST(EnemyTirtilScriptTest, NothingMovesBeforeInit) {
    Field f;
    const Vec3 start{0, kEnemyY, 0};
    f.Spawn(start, start, start, /*init=*/false);
    f.Frames(200);
    ExpectNear(f.H(), start, "head");
    EXPECT_FALSE(f.script->startMove);
    EXPECT_FLOAT_EQ(f.script->currentTime, 0);

    f.script->Init(f.body->transform(), f.tail->transform(), 1.5f);
    EXPECT_EQ(f.script->body.get(), &f.body->transform());
    EXPECT_EQ(f.script->tail.get(), &f.tail->transform());
    f.Frames(150);
    EXPECT_GT(Distance(f.H(), start), 0.9f) << "crawls once started";
}

TEST(EnemyTirtilScriptTest, AnOutlineCellBlocksUntilAProbeMeetsNothing) {
    Field f;
    const Vec3 start{0, kEnemyY, 0};
    f.SpawnTogether(start);
    // An outline wall 1.5 ahead in +x, a long row of popped cubes 1.5 behind in -z.
    f.Wall({1.5f, 0.5f, 0});
    f.Cube({0, 0.5f, -1.5f}, {4, 0.94f, 0.94f});

    struct Step {
        int draw;
        bool canWalk;
        Vec3 headAfter;
    };
    const Step steps[] = {
        {10, false, start},                   // +x: the wall, blocked
        {60, false, start},                   // -z: a cube keeps the block
        {20, false, start},                   // +x again: still the wall
        {30, true, start + Vec3{-1, 0, 0}},   // -x: nothing there, free again, and moves
        {60, true, start + Vec3{-1, 0, -1}},  // -z: a cube keeps it free, and moves
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("draw " + std::to_string(s.draw));
        f.Attempt(s.draw);
        EXPECT_EQ(f.script->canWalk, s.canWalk);
        ExpectNear(f.H(), s.headAfter, "head");
        ExpectNear(f.B(), s.headAfter, "body");
        ExpectNear(f.T(), s.headAfter, "tail");
    }
}

TEST(EnemyTirtilScriptTest, BandAProbeKeepsItsHitAndSeesOnlyTwoUnitsAhead) {
    struct Case {
        float wallX;
        bool blocked;
    };
    // The wall's near face at wallX - 0.47: within the probe's 2 units or just beyond.
    for (const Case& c : {Case{2.3f, true}, Case{2.6f, false}}) {
        SCOPED_TRACE("wall at x " + std::to_string(c.wallX));
        Field f;
        f.SpawnTogether({0, kEnemyY, 0});
        GameObject& wall = f.Wall({c.wallX, 0.5f, 0});
        f.Attempt(5);
        EXPECT_EQ(f.script->canWalk, !c.blocked);
        EXPECT_EQ(f.script->objectHit.gameObject, c.blocked ? &wall : nullptr);
        EXPECT_NEAR(f.H().x, c.blocked ? 0.0f : 1.0f, 1e-4f);
    }
}

TEST(EnemyTirtilScriptTest, SwitchedOffMidCrawlThePartsStayWhereTheCrawlLeftThem) {
    struct Case {
        const char* how;
        void (*set)(GameObject& head, bool on);
        // Half-steps (of -0.5 in x) each part has made 100 frames after the switch-off.
        float head, body, tail;
    };
    const Case cases[] = {
        // The crawl ends where it stands: the head a unit on, the body half, the tail not yet.
        {"object", [](GameObject& h, bool on) { h.SetActive(on); }, 2, 1, 0},
        // A disabled component starts no new crawl, but the one under way runs out.
        {"component",
         [](GameObject& h, bool on) { h.GetComponent<EnemyTirtilScript>()->SetEnabled(on); }, 2, 2,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Field f;
        const Vec3 start{0, kEnemyY, 0};
        const Vec3 half{-0.5f, 0, 0};
        f.SpawnTogether(start);
        Random::InitState(SeedForDraw(40));  // -x
        ASSERT_TRUE(f.UntilAttempt());
        f.Frames(kFramesPerHalfStepWait);  // head one unit on, body half, tail not yet

        c.set(*f.head, false);
        ExpectNear(f.H(), start + half * 2, "head, at once");
        ExpectNear(f.B(), start + half * 1, "body, at once");
        ExpectNear(f.T(), start, "tail, at once");
        f.Frames(100);
        ExpectNear(f.H(), start + half * c.head, "head while off");
        ExpectNear(f.B(), start + half * c.body, "body while off");
        ExpectNear(f.T(), start + half * c.tail, "tail while off");

        // Back on, each later crawl moves every part a whole unit from where it stood.
        c.set(*f.head, true);
        Random::InitState(SeedForDraw(40));
        ASSERT_TRUE(f.UntilAttempt());
        f.Frames(66);
        ExpectNear(f.H(), start + half * (c.head + 2), "head after the next crawl");
        ExpectNear(f.B(), start + half * (c.body + 2), "body after the next crawl");
        ExpectNear(f.T(), start + half * (c.tail + 2), "tail after the next crawl");
    }
}

TEST(EnemyTirtilScriptTest, TemplatesAreNamedTaggedAndMeetKinematicCubes) {
    Field f;
    f.SpawnTogether({0, kEnemyY, 0});
    EXPECT_EQ(f.head->name, "EnemyT\xC4\xB1rt\xC4\xB1l(Clone)");
    EXPECT_EQ(f.body->name, "EnemyT\xC4\xB1rt\xC4\xB1l (1)(Clone)");
    EXPECT_EQ(f.tail->name, "EnemyT\xC4\xB1rt\xC4\xB1l (2)(Clone)");
    EXPECT_EQ(f.script->head.get(), &f.head->transform()) << "the clone moves itself";
    EXPECT_EQ(f.body->GetComponent<EnemyTirtilScript>(), nullptr);
    EXPECT_EQ(f.tail->GetComponent<EnemyTirtilScript>(), nullptr);
    for (GameObject* part : {f.head, f.body, f.tail}) {
        SCOPED_TRACE(part->name);
        EXPECT_EQ(part->tag, "enemy");
        ASSERT_GE(part->transform().childCount(), 5);
        EXPECT_FALSE(part->transform().GetChild(1).gameObject().activeSelf())
            << "hit marker hidden";
        const Rigidbody* rb = part->GetComponent<Rigidbody>();
        ASSERT_NE(rb, nullptr);
        EXPECT_FALSE(rb->isKinematic());
        EXPECT_FALSE(rb->useGravity());
        EXPECT_NE(part->GetComponent<SphereCollider>(), nullptr);
    }

    // A popped cube one cell on in +x: not an outline cell, so the head crawls onto it and
    // the cube hears of it; the enemy is not shoved off its cell.
    GameObject& cube = f.Cube({1, 0.5f, 0});
    auto& heard = cube.AddComponent<ContactRecorder>();
    f.Attempt(12);
    EXPECT_NEAR(f.H().x, 1.0f, 1e-4f);
    EXPECT_NEAR(f.H().y, kEnemyY, 1e-4f);
    ASSERT_FALSE(heard.names.empty());
    EXPECT_EQ(heard.names.front(), f.head->name);
}

}  // namespace
