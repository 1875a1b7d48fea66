// The level flow's release rules (thresholds removing enemy slots, and the win), its counter
// and its level number.
#include <gtest/gtest.h>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/scene/Engine.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/LevelRange.h"
#include "game/ui/UserInterface.h"

using namespace game;

namespace {

// Runs the manager in a small hand-built scene over an in-memory store. Build must come before any
// use of `hub`, `gm`, `effect` or `tap`; after a scene Clear these pointers dangle until Build is
// called again.
class GameManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store has to be installed before the writes below, and the keys before the first
        // SetInt. Level 1 is stored before Build creates the manager, matching the picture 1 that
        // Build fills.
        engine::PlayerPrefs::Install(&store);
        EncryptedPlayerPrefs::InstallKeys();
        EncryptedPlayerPrefs::SetInt("game_count", 1);
        EncryptedPlayerPrefs::SetInt("level", 1);
    }
    void TearDown() override {
        engine.scene().Clear();
        // PlayerPrefs was given a pointer to the member `store`, so it is detached before the
        // fixture is destroyed, and only after the scene that may use it is gone.
        engine::PlayerPrefs::Install(nullptr);
    }

    /// A level on picture 1 with `slots` enemy slots and one enemy per slot, named `names`
    /// when given (a caterpillar adds its body and tail after its head), each with a body and
    /// an inactive hit marker as children 0 and 1.
    void Build(int slots, std::vector<std::string> names = {}) {
        if (names.empty())
            for (int i = 0; i < slots; ++i) names.push_back("Enemy " + std::to_string(i));
        engine::Scene& s = engine.scene();
        hub = &s.CreateObject("hub").AddComponent<EventManager>();
        auto& positions = s.CreateObject("positions");
        s.CreateObject("picture 0", &positions.transform());
        auto& group = s.CreateObject("picture 1", &positions.transform());
        // The markers under the picture, not the number of enemy objects, correspond to the slots:
        // a caterpillar has three objects but one marker.
        for (int i = 0; i < slots; ++i) s.CreateObject("marker", &group.transform());
        auto& targets = s.CreateObject("targets");
        for (int g = 0; g <= 5; ++g) s.CreateObject("stars", &targets.transform());
        auto& parent = s.CreateObject("enemies");
        effect = &s.CreateTemplate("Effect");
        tap = &s.CreateObject("tap");
        // Starts hidden, so finding it active later proves that the manager switched it on.
        tap->SetActive(false);
        for (const std::string& name : names) {
            auto& e = s.CreateObject(name, &parent.transform());
            s.CreateObject("body", &e.transform());
            s.CreateObject("hit marker", &e.transform()).SetActive(false);
        }

        gm = &s.CreateObject("manager").AddComponent<GameManager>();
        // Two materials, so that index 1 exists for picture 1.
        gm->levelImages = {std::make_shared<engine::Material>(),
                           std::make_shared<engine::Material>()};
        // These references are filled in after AddComponent but before the first frame, so the
        // manager finds them in place when that frame runs.
        gm->enemyPositionsParent = positions.transform();
        gm->targetEnemyParent = targets.transform();
        gm->enemyParent = parent.transform();
        gm->enemyDeathEffect = *effect;
        gm->taptofill = *tap;
        // The order matters: the hub requests menu in its first frame, so asking for game any
        // earlier would be undone by it.
        engine.Frame(0.02f);
        gm->levelCubeCounterFunction();
        hub->UpdateStateRun(GameState::game);
    }
    // Counts clones at the scene root. Instances carry the "(Clone)" suffix, so the template named
    // "Effect" is not counted. The const_cast is there because scene() is called from a const
    // method.
    int Effects() const {
        int n = 0;
        for (engine::Transform* r : const_cast<engine::Engine&>(engine).scene().roots())
            n += r->gameObject().name == "Effect(Clone)";
        return n;
    }
    // One entry per slot in slot order. Body and tail of a caterpillar have no entry here.
    std::vector<bool> Active() const {
        std::vector<bool> out;
        for (auto& e : gm->enemies) out.push_back(e->gameObject().activeSelf());
        return out;
    }

    engine::MemoryPrefsStore store;
    engine::Engine engine;
    EventManager* hub = nullptr;
    GameManager* gm = nullptr;
    engine::GameObject* effect = nullptr;
    engine::GameObject* tap = nullptr;
};

TEST_F(GameManagerTest, ThresholdsRemoveSlotsInOrder) {
    struct Case {
        int slots;
        float ratio;
        std::vector<bool> active;  // after the release
        bool tapToFill;
    };
    // Several rows sit just below and exactly on a threshold. With two slots, 0.39 removes
    // nothing, 0.4 removes slot 0, and 0.7 removes both and shows the tap object. With no slots
    // the tap object stays hidden even at 0.9.
    const Case cases[] = {
        {0, 0.9f, {}, false},
        {1, 0.59f, {true}, false},
        {1, 0.6f, {false}, true},
        {2, 0.39f, {true, true}, false},
        {2, 0.4f, {false, true}, false},
        {2, 0.7f, {false, false}, true},
        {3, 0.25f, {false, true, true}, false},
        {3, 0.55f, {false, false, true}, false},
        {3, 0.9f, {false, false, false}, true},
        {4, 0.95f, {false, false, false, true}, true},  // slots past the third stay
    };
    for (const Case& c : cases) {
        // Each row starts from an empty scene, otherwise effects from the row before would be
        // counted again.
        engine.scene().Clear();
        Build(c.slots);
        ASSERT_EQ(gm->enemies.size(), static_cast<std::size_t>(c.slots));
        // Set by hand and not overwritten by the following frame, because no cubes have been
        // counted and a zero counter leaves the ratio alone.
        gm->screenFillRatio = c.ratio;
        gm->WinCondition();
        engine.Frame(0.02f);
        EXPECT_EQ(Active(), c.active) << c.slots << " slots at " << c.ratio;
        // One effect is expected for each false entry: {false, true, true} gives 1.
        int removed = 0;
        for (bool a : c.active) removed += !a;
        EXPECT_EQ(Effects(), removed) << c.slots << " slots at " << c.ratio;
        EXPECT_EQ(tap->activeSelf(), c.tapToFill) << c.slots << " slots at " << c.ratio;
        EXPECT_EQ(hub->currentState, GameState::game) << "below 0.99 nothing is won";
    }
}

TEST_F(GameManagerTest, SkippedSlotsWinAndReleasesOutsidePlay) {
    Build(3);
    gm->enemies[0]->gameObject().SetActive(false);  // already removed: no second effect
    gm->screenFillRatio = 0.99f;
    // At 0.99 all three thresholds are passed in a single call. Slot 0 is inactive already, so
    // only slots 1 and 2 burst, and the same call wins the level.
    gm->WinCondition();
    engine.Frame(0.02f);
    EXPECT_EQ(Effects(), 2);
    EXPECT_EQ(hub->currentState, GameState::done);

    // After the win a release does nothing more.
    for (auto& e : gm->enemies) e->gameObject().SetActive(true);
    // The enemies are active again and the ratio is still 0.99, so only the state done keeps this
    // call from adding effects.
    gm->WinCondition();
    engine.Frame(0.02f);
    EXPECT_EQ(Effects(), 2);
}

TEST_F(GameManagerTest, DeathNeedsArmingAndResumeBringsEveryEnemyBack) {
    Build(2);
    gm->Died();
    EXPECT_EQ(hub->currentState, GameState::game) << "isDead false: nothing happens";
    // Died acts only while this is set.
    gm->isDead = true;
    gm->screenFillRatio = 0.4f;
    gm->WinCondition();  // slot 0 removed first
    gm->Died();
    engine.Frame(0.02f);
    EXPECT_EQ(hub->currentState, GameState::fail);
    EXPECT_EQ(Active(), (std::vector<bool>{false, false}));
    // One effect comes from slot 0 at its threshold of 0.4, and two more come from the fail, which
    // covers slot 0 again although it is inactive.
    EXPECT_EQ(Effects(), 1 + 2) << "on fail every listed enemy bursts, the beaten one too";
    gm->Resume();
    EXPECT_EQ(hub->currentState, GameState::game);
    EXPECT_EQ(Active(), (std::vector<bool>{true, true}));
}

TEST_F(GameManagerTest, ACaterpillarLeavesAndComesBackWhole) {
    // Two slots but four objects: the three caterpillar parts share slot 0, and "Enemy 1" takes
    // slot 1.
    Build(2, {"EnemyTırtıl(Clone)", "EnemyTırtıl (1)(Clone)", "EnemyTırtıl (2)(Clone)", "Enemy 1"});
    ASSERT_EQ(gm->enemies.size(), 2u) << "body and tail are no slots of their own";
    // Reads the children of the parent and not gm->enemies, since that list has no entries for
    // body and tail. Indices 0 to 2 are the caterpillar, 3 is the other enemy.
    auto parts = [&] {
        std::vector<bool> out;
        for (int i = 0; i < gm->enemyParent->childCount(); ++i)
            out.push_back(gm->enemyParent->GetChild(i).gameObject().activeSelf());
        return out;
    };
    // Child 2 is the tail, and its child 1 is the hit marker, in the order Build creates them.
    engine::GameObject& tailMarker = gm->enemyParent->GetChild(2).GetChild(1).gameObject();

    // The tail hits the growing shape: the whole caterpillar leaves with the other enemy.
    gm->isDead = true;
    tailMarker.SetActive(true);
    gm->Died();
    EXPECT_EQ(parts(), (std::vector<bool>{false, false, false, false}));
    gm->Resume();
    EXPECT_EQ(parts(), (std::vector<bool>{true, true, true, true}));
    EXPECT_FALSE(tailMarker.activeSelf())
        << "the continue hides the hit marker of the part that hit";

    // Removed by its threshold, then back with a continue: still head, body and tail.
    gm->screenFillRatio = 0.4f;
    // With two slots, 0.4 reaches only the first threshold. Slot 0 takes all three parts with it
    // and "Enemy 1" stays.
    gm->WinCondition();
    EXPECT_EQ(parts(), (std::vector<bool>{false, false, false, true}));
    gm->Died();
    gm->Resume();
    EXPECT_EQ(parts(), (std::vector<bool>{true, true, true, true}));
}

TEST_F(GameManagerTest, TheCounterDrivesTheRatioAndAZeroCounterKeepsTheLastOne) {
    Build(0);
    // Set after Build, which has already run levelCubeCounterFunction. Two increases and one
    // decrease leave 1 of 4 cubes, so the next frame computes 0.25.
    gm->levelTotalCubeCounter = 4;
    gm->IncreaseCount();
    gm->IncreaseCount();
    gm->DecreaseCount();
    engine.Frame(0.02f);
    EXPECT_FLOAT_EQ(gm->screenFillRatio, 0.25f);
    gm->ResetCount();
    EXPECT_EQ(gm->levelCurrentCubeCounter, 0);
    // The count is now 0, yet the frame keeps 0.25 instead of computing 0 / 4.
    engine.Frame(0.02f);
    EXPECT_FLOAT_EQ(gm->screenFillRatio, 0.25f);
}

TEST_F(GameManagerTest, LevelWritesStayInsideTheLevelRangeAndOnlyStepsMoveTheLevelOnScreen) {
    Build(0);
    constexpr std::int32_t kTop = kLastLevel;
    struct Row {
        const char* what;
        std::int32_t before;
        // A plain function pointer, so the lambdas in the table cannot capture. They can still
        // name kTop because it is a constexpr constant.
        void (*write)(GameManager&);
        std::int32_t shown, stored;
    };
    // StepLevel and AdvanceLevel change the shown and the stored level alike, while StoreLevel
    // leaves the shown one at 5. Results are held between 0 and kTop: a step of -3 from 2 gives 0,
    // not -1. `kTop + 1LL` is added in 64 bits, so the sum itself cannot overflow.
    const Row rows[] = {
        {"step +1", 5, [](GameManager& g) { g.StepLevel(+1); }, 6, 6},
        {"step -1", 5, [](GameManager& g) { g.StepLevel(-1); }, 4, 4},
        {"step -1 on the first", 0, [](GameManager& g) { g.StepLevel(-1); }, 0, 0},
        {"step -3 near the first", 2, [](GameManager& g) { g.StepLevel(-3); }, 0, 0},
        {"advance", 7, [](GameManager& g) { g.AdvanceLevel(); }, 8, 8},
        {"advance on the last", kTop, [](GameManager& g) { g.AdvanceLevel(); }, kTop, kTop},
        {"store", 5, [](GameManager&) { GameManager::StoreLevel(12); }, 5, 12},
        {"store below", 5, [](GameManager&) { GameManager::StoreLevel(-1); }, 5, 0},
        {"store above", 5, [](GameManager&) { GameManager::StoreLevel(kTop + 1LL); }, 5, kTop},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gm->currentLevel = row.before;
        EncryptedPlayerPrefs::SetInt("level", -7);  // shows whether the write stored anything
        row.write(*gm);
        EXPECT_EQ(gm->currentLevel, row.shown);
        // Even a step that moves nothing has to write: "step -1 on the first" must replace the -7
        // with 0.
        EXPECT_EQ(EncryptedPlayerPrefs::GetInt("level"), row.stored);
    }
}

}  // namespace
