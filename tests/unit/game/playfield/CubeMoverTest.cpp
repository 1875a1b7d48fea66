// Fill cubes: popping by the cylinder, knock-downs by enemies, the death of the current shape,
// the scene's finisher and resetter triggers, and the highlight following the colour event.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/playfield/CubeMover.h"
#include "game/playfield/InputController.h"
#include "game/playfield/KnockDownCue.h"
#include "game/ui/UserInterface.h"  // complete type for the manager's handles

using namespace engine;
using game::CubeMover;
using game::EventManager;
using game::GameManager;
using game::GameState;
using game::InputController;

namespace {

// Exercises the life of a fill cube: raised by a cylinder or a finisher, taken down by an enemy or
// a resetter, and recoloured by the colour event. Some tests move bodies and let the physics step
// find the contacts, while others call the cube's handlers directly to fix the exact order of
// events. The cubes, the manager's counter, the input switch and the game state are checked
// together, since one contact may change them all. Whether a raised cube still belongs to the
// current shape decides if an enemy merely lowers it or also kills the player.
constexpr float kCubeScale = 0.3f;

class CubeMoverTest : public ::testing::Test {
protected:
    CubeMoverTest() {
        Time::Reset();
        engine.AddSystem(world);
        scene.CreateObject("hub").AddComponent<EventManager>();
        // The level flow itself is not under test: its manager sits on an inactive object so
        // that it does not load a level, and is published by hand.
        GameObject& managerObject = scene.CreateObject("manager");
        managerObject.SetActive(false);
        manager = &managerObject.AddComponent<GameManager>();
        // The manager and the event hub are reached through static pointers that outlast a single
        // test. This one is set by hand here and taken back in the destructor.
        GameManager::instance = manager;
        input = &scene.CreateObject("input").AddComponent<InputController>();
    }
    ~CubeMoverTest() override {
        // The manager goes away with the scene, so a pointer left behind would dangle in the next
        // test. The comparison leaves an instance published by someone else alone.
        if (GameManager::instance == manager) GameManager::instance = nullptr;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(Time::fixedDeltaTime);
    }
    /// Runs the first frame and enters play.
    void Begin() {
        Frames(1);
        // The hub has to be published before its state can be set. A failed ASSERT leaves this
        // helper alone, not the test that called it.
        ASSERT_NE(EventManager::ins, nullptr);
        EventManager::ins->currentState = GameState::game;
    }

    GameObject& Cube(const Vec3& position) {
        GameObject& go = scene.CreateObject("cube");
        go.transform().SetPosition(position);
        // Starts at 0.3 so that the 0.25 set by a knock-down shows up as a real change.
        go.transform().SetLocalScale({kCubeScale, kCubeScale, kCubeScale});
        go.AddComponent<MeshRenderer>(nullptr, initial);
        go.AddComponent<BoxCollider>();
        go.AddComponent<Rigidbody>().SetIsKinematic(true);
        // The mover looks up this Animator on its own object; the tests compare its handle with
        // this component.
        go.AddComponent<Animator>();
        auto& mover = go.AddComponent<CubeMover>();
        mover.scaleUpColor = highlight;
        mover.finishedColor = picture;
        return go;
    }
    static CubeMover& Mover(GameObject& cube) { return *cube.GetComponent<CubeMover>(); }

    /// A body that collides with the kinematic cubes: dynamic, without gravity.
    GameObject& Mobile(const std::string& name, const std::string& tag, const Vec3& position) {
        GameObject& go = scene.CreateObject(name);
        go.tag = tag;
        go.transform().SetPosition(position);
        // Without gravity the body stays at the height where a test puts it, which matters for
        // contacts with raised cubes at y 0.5.
        go.AddComponent<Rigidbody>().SetUseGravity(false);
        return go;
    }
    GameObject& Cylinder(const Vec3& position) {
        GameObject& go = Mobile("cylinder(Clone)", "cylinder", position);
        go.AddComponent<CapsuleCollider>(0.3f, 1.0f);
        return go;
    }
    /// An enemy body with its two children; child 1 is the hidden hit marker.
    GameObject& Enemy(const std::string& name, const Vec3& position) {
        GameObject& go = Mobile(name, "enemy", position);
        go.AddComponent<SphereCollider>(0.3f);
        // The order of creation matters: this child takes index 0, so that the marker made next
        // gets index 1, where HitMarker looks for it.
        scene.CreateObject("star", &go.transform());
        scene.CreateObject("hit", &go.transform()).SetActive(false);
        return go;
    }
    static GameObject& HitMarker(GameObject& enemy) {
        return enemy.transform().GetChild(1).gameObject();
    }

    /// A contact as the physics step would report it, for cases where the simulation is not
    /// the point.
    static void Touch(GameObject& cube, GameObject& other) {
        // Fills in the object, its transform and its body. The body is null for the bare objects
        // some tests pass, and no contact points are supplied.
        Collision c;
        c.gameObject = &other;
        c.transform = &other.transform();
        c.rigidbody = other.GetComponent<Rigidbody>();
        Mover(cube).OnCollisionEnter(c);
    }

    float counter() const { return manager->levelCurrentCubeCounter; }

    Engine engine;
    PhysicsWorld world;
    Scene& scene = engine.scene();
    GameManager* manager = nullptr;
    InputController* input = nullptr;
    MaterialPtr initial = std::make_shared<Material>(Color::White(), "initial");
    MaterialPtr highlight = std::make_shared<Material>(Color::White(), "highlight");
    MaterialPtr picture = std::make_shared<Material>(Color::White(), "picture");
};

TEST_F(CubeMoverTest, CylinderPopsOnceAndAnEnemyKnocksASettledCubeDown) {
    GameObject& cube = Cube({1, 0, 2});
    Begin();
    CubeMover& mover = Mover(cube);
    EXPECT_EQ(mover.firstPos, (Vec3{1, 0, 2}));
    EXPECT_EQ(mover.anim.get(), cube.GetComponent<Animator>());

    // The cylinder meets the cube again and again while it is up: it is counted once.
    GameObject& cylinder = Cylinder({1.2f, 0, 2});
    Frames(3);
    for (int i = 0; i < 3; ++i) {
        // Moving away for two frames ends the contact, so each return counts as a fresh one. The
        // return position follows the cube, which is now raised. The velocity is cleared because
        // being pushed out of the cube may have set the body drifting.
        cylinder.transform().SetPosition({20, 0, 20});
        Frames(2);
        cylinder.transform().SetPosition(cube.transform().position() + Vec3{0.1f, 0, 0});
        cylinder.GetComponent<Rigidbody>()->SetVelocity({});
        Frames(3);
    }
    // Three more contacts leave the counter at 1, since a raised cube ignores the cylinder until
    // something takes it down.
    EXPECT_FLOAT_EQ(counter(), 1);
    EXPECT_NEAR(cube.transform().position().y, 0.5f, 1e-5f);
    EXPECT_FALSE(mover.once);
    EXPECT_TRUE(mover.enemyCanHit);
    EXPECT_TRUE(mover.isCurrent);
    EXPECT_TRUE(mover.anim->enabled());
    EXPECT_TRUE(mover.anim->IsTriggerSet("reset"));
    // Out of the way first, or the cube could be popped again as soon as the enemy brings it down.
    cylinder.transform().SetPosition({20, 0, 20});

    // The hold ends; an enemy then only takes the cube back.
    EventManager::ColorEvent.Raise(false, false);
    // This flag is what separates a settled cube from a deadly one: once it is false, the enemy
    // contact below lowers the cube and leaves input and game state alone.
    EXPECT_FALSE(mover.isCurrent);
    GameObject& enemy = Enemy("EnemyBounce(Clone)", {1.2f, 0.5f, 2});
    Frames(3);
    EXPECT_FLOAT_EQ(counter(), 0);
    // Compared exactly, because the cube is put back to its stored place rather than moved down by
    // a step.
    EXPECT_EQ(cube.transform().position(), (Vec3{1, 0, 2}));
    EXPECT_NEAR(cube.transform().localScale().x, 0.25f, 1e-6f);
    EXPECT_TRUE(mover.once);
    EXPECT_FALSE(mover.enemyCanHit);
    EXPECT_FALSE(mover.anim->enabled());
    EXPECT_TRUE(input->canClick) << "a settled cube does not kill";
    EXPECT_FALSE(HitMarker(enemy).activeSelf());
    EXPECT_EQ(EventManager::ins->currentState, GameState::game);

    // Down again, it can be popped and counted again.
    enemy.transform().SetPosition({-20, 0, -20});
    // At y 0 this time, the resting height the cube has returned to.
    cylinder.transform().SetPosition({1.1f, 0, 2});
    Frames(3);
    EXPECT_FLOAT_EQ(counter(), 1);
    EXPECT_TRUE(mover.isCurrent);
}

// A level's cubes come on during its first frame, and their Start waits for the next one; a
// press in that first frame meets them in the next frame's physics steps, before that Start.
TEST_F(CubeMoverTest, ACubeTouchedBeforeItsFirstFrameRisesFromItsOwnPlace) {
    // Both places are away from the origin. A cube that used an unset firstPos would rise from (0,
    // 0, 0), and the checks below would notice.
    const Vec3 byCylinder{4, 0, -3}, bySweep{-6, 0, 5};
    GameObject& popped = Cube(byCylinder);
    GameObject& swept = Cube(bySweep);
    Cylinder(byCylinder + Vec3{0.1f, 0, 0});
    GameObject& finisher = scene.CreateObject("finisher");
    finisher.tag = "finisher";
    finisher.transform().SetPosition(bySweep);
    finisher.AddComponent<BoxCollider>(Vec3{2, 4, 2}).SetIsTrigger(true);
    Frames(1);  // the contacts come in this frame's physics step, before any Start
    for (auto [cube, rest] : {std::pair{&popped, byCylinder}, {&swept, bySweep}}) {
        SCOPED_TRACE(cube == &popped ? "cylinder" : "finisher");
        EXPECT_FALSE(Mover(*cube).once) << "popped";
        // The contact arrives before Start, so the handler itself has to make sure that the
        // resting place and the animator are known before it moves the cube.
        EXPECT_EQ(Mover(*cube).firstPos, rest);
        EXPECT_EQ(cube->transform().position(), (rest + Vec3{0, 0.5f, 0}));
        EXPECT_EQ(Mover(*cube).anim.get(), cube->GetComponent<Animator>());
    }
}

// Sequences of events on one cube. C cylinder contact, E enemy contact, F finisher trigger,
// R resetter trigger, H colour event of a running hold, U colour event of a release.
TEST_F(CubeMoverTest, StateMachine) {
    struct Case {
        const char* events;
        bool once, enemyCanHit, isCurrent;
        float counter;  // starting from 5
        bool up, died;
        bool animOn;  // the animator is left alone by ignored contacts
    };
    // Trace of CUE: the cylinder raises the counter from 5 to 6, the release clears isCurrent, and
    // the enemy brings the counter back to 5 with the cube down. Without the release, CE ends at 5
    // as well but counts as a death. In FUE the finisher adds nothing, yet the enemy still
    // subtracts, giving 4. A resetter sets the counter to 0 even for a cube that is already down,
    // so CRC ends at 1.
    const Case cases[] = {
        {"C", false, true, true, 6, true, false, true},
        {"CC", false, true, true, 6, true, false, true},
        {"E", true, false, false, 5, false, false, true},
        {"CUE", true, false, false, 5, false, false, false},
        {"CUEC", false, true, true, 6, true, false, true},
        {"CUEE", true, false, false, 5, false, false, false},
        {"CE", true, false, true, 5, false, true, false},
        {"CEU", true, false, false, 5, false, true, false},
        {"CH", false, true, true, 6, true, false, true},
        {"F", false, true, true, 5, true, false, true},
        {"CF", false, true, true, 6, true, false, true},
        {"FUE", true, false, false, 4, false, false, false},
        {"CR", true, false, true, 0, false, false, false},
        {"CUR", true, false, false, 0, false, false, false},
        {"R", true, false, false, 0, false, false, false},
        {"CRC", false, true, true, 1, true, false, true},
    };
    GameObject& cylinder = scene.CreateObject("cylinder(Clone)");
    cylinder.tag = "cylinder";
    GameObject& enemy = scene.CreateObject("EnemyToggle(Clone)");
    enemy.tag = "enemy";
    // Takes index 0, so that the marker becomes child 1 as on a real enemy in these tests.
    scene.CreateObject("a", &enemy.transform());
    GameObject& marker = scene.CreateObject("hit", &enemy.transform());
    auto trigger = [&](const char* tag) -> Collider& {
        GameObject& go = scene.CreateObject(tag);
        go.tag = tag;
        // Far from the row of cubes, so the physics step reports no contact of its own and the
        // handlers run just when the loop calls them.
        go.transform().SetPosition({100, 100, 100});
        auto& box = go.AddComponent<BoxCollider>();
        box.SetIsTrigger(true);
        return box;
    };
    Collider& finisher = trigger("finisher");
    Collider& resetter = trigger("resetter");

    std::vector<GameObject*> cubes;
    // One fresh cube per case, 3 units apart, so no state carries over from one sequence to the
    // next. All of them exist before Begin, which lets their first frame pass before any event.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        cubes.push_back(&Cube({static_cast<float>(i) * 3, 0, 0}));
    Begin();

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.events);
        GameObject& cube = *cubes[i];
        CubeMover& mover = Mover(cube);
        // The counter, the input switch and the marker are shared by all cases, so they are put
        // back before each one. No frame runs inside the loop, so every effect checked below is
        // immediate.
        manager->levelCurrentCubeCounter = 5;
        input->canClick = true;
        marker.SetActive(false);
        for (const char* e = c.events; *e != '\0'; ++e) {
            switch (*e) {
                case 'C':
                    Touch(cube, cylinder);
                    break;
                case 'E':
                    Touch(cube, enemy);
                    break;
                case 'F':
                    mover.OnTriggerEnter(finisher);
                    break;
                case 'R':
                    mover.OnTriggerEnter(resetter);
                    break;
                case 'H':
                    // The first argument tells a running hold (true) from a release (false). A
                    // hold leaves isCurrent as it is, and a release clears it.
                    mover.UpdateColor(true, false);
                    break;
                case 'U':
                    mover.UpdateColor(false, false);
                    break;
            }
        }
        EXPECT_EQ(mover.once, c.once);
        EXPECT_EQ(mover.enemyCanHit, c.enemyCanHit);
        EXPECT_EQ(mover.isCurrent, c.isCurrent);
        EXPECT_FLOAT_EQ(counter(), c.counter);
        EXPECT_NEAR(cube.transform().position().y, c.up ? 0.5f : 0.0f, 1e-5f);
        EXPECT_EQ(mover.anim->enabled(), c.animOn);
        EXPECT_EQ(!input->canClick, c.died);
        EXPECT_EQ(marker.activeSelf(), c.died);
    }
    EXPECT_EQ(EventManager::ins->currentState, GameState::game) << "death was not armed";
}

TEST_F(CubeMoverTest, EnemyTouchingTheGrowingShapeKillsThePlayer) {
    GameObject& cube = Cube({0, 0, 0});
    GameObject& bystander = Cube({4, 0, 0});
    GameObject& enemy = Enemy("EnemyFollowing", {6, 0.5f, 6});
    // The enemy has to be in this list for the level to switch it off when the player dies.
    manager->enemies = {Ref<Transform>(enemy.transform())};
    // Arms the death: with this set, the contact below moves the game state to fail, while the
    // deadly sequences of the state machine test leave it at game.
    manager->isDead = true;
    Begin();

    GameObject& cylinder = scene.CreateObject("cylinder(Clone)");
    cylinder.tag = "cylinder";
    Touch(cube, cylinder);
    // Raised as well but not touched by the enemy, so it shows that a death takes down the cube
    // that was hit and leaves the rest of the shape up.
    Touch(bystander, cylinder);
    ASSERT_FLOAT_EQ(counter(), 2);

    // Beside the raised cube at y 0.5. The centres are 0.2 apart, less than the sphere's 0.3 plus
    // the cube's half width of 0.15, so they overlap.
    enemy.transform().SetPosition({0.2f, 0.5f, 0});
    Frames(3);
    CubeMover& mover = Mover(cube);
    EXPECT_FLOAT_EQ(counter(), 1);
    EXPECT_EQ(cube.transform().position(), Vec3::Zero());
    EXPECT_TRUE(mover.once);
    EXPECT_TRUE(mover.isCurrent) << "still part of the shape until the hold ends";
    EXPECT_EQ(EventManager::ins->currentState, GameState::fail);
    EXPECT_FALSE(input->canClick);
    // activeSelf reads the marker's own flag, so it stays true although the enemy above it has
    // been switched off.
    EXPECT_TRUE(HitMarker(enemy).activeSelf());
    EXPECT_FALSE(enemy.activeSelf()) << "the level switched its enemies off";
    EXPECT_EQ(enemy.GetComponent<Rigidbody>(), nullptr) << "the follower no longer moves";
    EXPECT_NEAR(bystander.transform().position().y, 0.5f, 1e-5f);
}

TEST_F(CubeMoverTest, SceneTriggersPopWithoutCountingAndResetTheCounter) {
    GameObject& cube = Cube({0, 0, 0});
    auto zone = [&](const char* tag) -> GameObject& {
        GameObject& go = scene.CreateObject(tag);
        go.tag = tag;
        // Parked 30 units away, so neither zone touches the cube until a test step moves it there.
        go.transform().SetPosition({30, 0, 0});
        go.AddComponent<BoxCollider>(Vec3{2, 4, 2}).SetIsTrigger(true);
        return go;
    };
    GameObject& finisher = zone("finisher");
    GameObject& resetter = zone("resetter");
    Begin();
    manager->levelCurrentCubeCounter = 7;

    finisher.transform().SetPosition({0, 0, 0});
    Frames(3);
    CubeMover& mover = Mover(cube);
    EXPECT_NEAR(cube.transform().position().y, 0.5f, 1e-5f);
    EXPECT_TRUE(mover.isCurrent);
    EXPECT_TRUE(mover.enemyCanHit);
    EXPECT_FLOAT_EQ(counter(), 7) << "a finisher does not count";

    // The finisher leaves before the resetter arrives; otherwise it could raise the cube again
    // after the reset.
    finisher.transform().SetPosition({30, 0, 0});
    resetter.transform().SetPosition({0, 0, 0});
    Frames(3);
    EXPECT_NEAR(cube.transform().position().y, 0.0f, 1e-5f);
    EXPECT_TRUE(mover.once);
    EXPECT_FALSE(mover.enemyCanHit);
    EXPECT_FALSE(mover.anim->enabled());
    EXPECT_FLOAT_EQ(counter(), 0) << "cleared, not lowered by one";
}

TEST_F(CubeMoverTest, MaterialFollowsTheColourEvent) {
    GameObject& popped = Cube({0, 0, 0});
    GameObject& down = Cube({3, 0, 0});
    GameObject& unread = Cube({6, 0, 0});
    Mover(unread).finishedColor = nullptr;  // its colour was not read yet
    Begin();
    GameObject& cylinder = scene.CreateObject("cylinder(Clone)");
    cylinder.tag = "cylinder";
    Touch(popped, cylinder);
    auto material = [](GameObject& cube) {
        return cube.GetComponent<MeshRenderer>()->sharedMaterial();
    };

    EventManager::ColorEvent.Raise(true, false);
    EXPECT_EQ(material(popped), highlight);
    // A cube that is not part of the current shape shows its picture colour even while a hold is
    // running.
    EXPECT_EQ(material(down), picture);
    EXPECT_EQ(material(unread), initial) << "no material to show yet: it keeps what it draws";
    EXPECT_TRUE(Mover(popped).isCurrent);

    EventManager::ColorEvent.Raise(false, false);
    EXPECT_EQ(material(popped), picture);
    EXPECT_FALSE(Mover(popped).isCurrent);
    EventManager::ColorEvent.Raise(true, false);
    // The release cleared isCurrent, so a raised cube keeps its picture colour in later holds.
    EXPECT_EQ(material(popped), picture) << "a later hold does not highlight it";

    // A disabled cube no longer listens.
    Mover(popped).isCurrent = true;
    Mover(popped).SetEnabled(false);
    EventManager::ColorEvent.Raise(true, false);
    EXPECT_EQ(material(popped), picture);
    Mover(popped).SetEnabled(true);
    EventManager::ColorEvent.Raise(true, false);
    EXPECT_EQ(material(popped), highlight);
}

TEST_F(CubeMoverTest, AKnockDownFlashesOverItsCellOnceAndTheFlashGoes) {
    GameObject& cue = scene.CreateTemplate("Cue");
    cue.AddComponent<MeshRenderer>(nullptr, std::make_shared<Material>(Color::White(), "flash"));
    cue.AddComponent<game::KnockDownCue>();
    GameObject& cube = Cube({3, 0, -1});
    Mover(cube).knockDownCue = cue;
    auto cues = [&] {
        std::vector<GameObject*> found;
        // Flashes are found by name among the scene's roots. The template is called Cue without
        // the suffix, so it is not counted.
        for (Transform* root : scene.roots())
            if (root->gameObject().name == "Cue(Clone)") found.push_back(&root->gameObject());
        return found;
    };
    Begin();
    GameObject& cylinder = Mobile("cylinder(Clone)", "cylinder", {20, 0, 20});
    GameObject& enemy = Enemy("EnemyBounce(Clone)", {-20, 0, -20});

    Touch(cube, cylinder);
    EventManager::ColorEvent.Raise(false, false);
    EXPECT_TRUE(cues().empty()) << "a pop shows no cue";
    Touch(cube, enemy);
    EXPECT_FLOAT_EQ(counter(), 0) << "the cue counts nothing: one up, one down";
    // The first contact cleared enemyCanHit, so this one changes nothing and the count below stays
    // at one.
    Touch(cube, enemy);  // down already: ignored, no second cue
    Frames(1);
    ASSERT_EQ(cues().size(), 1u);
    // This reference and the component pointer below are good just while the flash lives; nothing
    // may use them after the last frames have run.
    GameObject& shown = *cues()[0];
    EXPECT_NEAR(shown.transform().position().x, 3.0f, 1e-5f);
    EXPECT_NEAR(shown.transform().position().z, -1.0f, 1e-5f);
    EXPECT_GT(shown.transform().position().y, 1.0f) << "above the tops of popped cubes";
    auto* flash = shown.GetComponent<game::KnockDownCue>();
    const float alpha = shown.GetComponent<MeshRenderer>()->sharedMaterial()->color.a;
    EXPECT_GT(alpha, 0.5f);
    EXPECT_EQ(cue.GetComponent<MeshRenderer>()->sharedMaterial()->color.a, 1.0f)
        << "each flash fades its own copy of the material";

    Frames(10);
    EXPECT_LT(shown.GetComponent<MeshRenderer>()->sharedMaterial()->color.a, alpha);
    // Read before the flash disappears. The cast rounds down, and the two extra frames cover the
    // lost fraction and the removal. Eleven frames have already passed, so the wait ends well
    // beyond the full duration.
    const int framesLeft = static_cast<int>(flash->duration / Time::fixedDeltaTime) + 2;
    Frames(framesLeft);
    EXPECT_TRUE(cues().empty());
}

}  // namespace
