// Enemies on the real main scene with real physics, the UI and scripted input: a touch on the
// growing shape loses, a touch on an older popped cube knocks it down, fill thresholds remove
// the enemies slot by slot, and a rewarded continue brings them all back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/AnalyticsClient.h"
#include "engine/platform/AttributionClient.h"
#include "engine/platform/RecordingAdClient.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/time/Random.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/enemies/EnemyAmmoScript.h"
#include "game/enemies/EnemyMovement.h"
#include "game/enemies/EnemyTirtilScript.h"
#include "game/playfield/CubeMover.h"
#include "game/playfield/InputController.h"
#include "game/scene/MainScene.h"
#include "game/services/InitChecker.h"
#include "game/services/Services.h"
#include "game/ui/UserInterface.h"
#include "scene/MainSceneFixture.h"

using namespace game;

namespace {

constexpr const char* kDeathEffect = "Enemy Death Effect(Clone)";
constexpr const char* kBouncer = "EnemyBounce(Clone)";
constexpr float kCubeTop = 0.47f;  // a resting cube's top face, world y
constexpr std::uint32_t kSeed = 20240611;

float FlatDistance(const engine::Vec3& a, const engine::Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

std::string At(const engine::Vec3& p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) +
           ")";
}

bool HitMarkerShown(const engine::Transform& enemy) {
    return enemy.childCount() > 1 && enemy.GetChild(1).gameObject().activeSelf();
}

class EnemySceneTest : public scenetest::MainSceneFixture {
protected:
    void SetUp() override {
        MainSceneFixture::SetUp();
        engine::Random::InitState(kSeed);
    }

    /// Loads the main scene on `level` (counted from 0) with the sound on, and lets the menu
    /// settle (the play camera has cut in, the level's enemies are placed).
    GameManager& Load(int level) {
        EncryptedPlayerPrefs::InstallKeys();
        EncryptedPlayerPrefs::SetInt("game_count", 1);
        EncryptedPlayerPrefs::SetInt("level", level);
        EncryptedPlayerPrefs::SetString("sound", "on");
        engine.LoadSceneNow(0);
        Frames(5);
        return *GameManager::instance;
    }
    GameManager& gm() const { return *GameManager::instance; }

    /// Screen pixels of a world point, seen through the main camera.
    engine::Vec2 ScreenOf(const engine::Vec3& world) const {
        const engine::Camera* camera = engine::Camera::main();
        EXPECT_NE(camera, nullptr);
        if (camera == nullptr) return {};
        const engine::Vec3 s = camera->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    void PressAt(const engine::Vec3& world) { scripted.DownAt(ScreenOf(world)); }
    void ReleaseAt(const engine::Vec3& world) { scripted.UpAt(ScreenOf(world)); }
    /// A one-frame press and its release: the shortest real hold.
    void Tap(const engine::Vec3& world) {
        PressAt(world);
        Frames(1);
        ReleaseAt(world);
        Frames(2);
    }
    /// Holds a press on `world` until the state leaves `game` or `frames` pass, then releases.
    void HoldUntilStateChanges(const engine::Vec3& world, int frames) {
        PressAt(world);
        Frames(1);
        for (int i = 1; i < frames && state() == GameState::game; ++i) Frames(1);
        ReleaseAt(world);
        Frames(2);
    }

    std::vector<engine::Transform*> Cubes() const {
        std::vector<engine::Transform*> out;
        engine::Transform& grid = gm().levels->GetChild(0).GetChild(0);
        for (int i = 0; i < grid.childCount(); ++i)
            if (grid.GetChild(i).gameObject().GetComponent<CubeMover>() != nullptr)
                out.push_back(&grid.GetChild(i));
        return out;
    }
    /// The cube under world (x, z).
    engine::Transform* CubeAt(float x, float z) const {
        for (engine::Transform* c : Cubes())
            if (std::abs(c->position().x - x) < 0.5f && std::abs(c->position().z - z) < 0.5f)
                return c;
        return nullptr;
    }
    std::vector<engine::Transform*> ActiveEnemies() const {
        std::vector<engine::Transform*> out;
        for (int i = 0; i < gm().enemyParent->childCount(); ++i)
            if (gm().enemyParent->GetChild(i).gameObject().activeSelf())
                out.push_back(&gm().enemyParent->GetChild(i));
        return out;
    }
    /// The top of a resting cube as far from every live enemy as the picture allows: where a
    /// short press pops cubes without meeting anyone.
    engine::Vec3 SafeSpot() const {
        engine::Vec3 best;
        float bestDistance = -1;
        const auto enemies = ActiveEnemies();
        for (engine::Transform* c : Cubes()) {
            if (!c->gameObject().GetComponent<CubeMover>()->once) continue;
            float nearest = std::numeric_limits<float>::max();
            for (engine::Transform* e : enemies)
                nearest = std::min(nearest, FlatDistance(c->position(), e->position()));
            if (nearest > bestDistance) {
                bestDistance = nearest;
                best = c->position();
            }
        }
        return {best.x, kCubeTop, best.z};
    }
    std::vector<engine::GameObject*> DeathEffects() {
        std::vector<engine::GameObject*> out;
        for (engine::Transform* root : engine.scene().roots())
            if (root->gameObject().name == kDeathEffect) out.push_back(&root->gameObject());
        return out;
    }
    /// A bouncing enemy made from the scene's own template under the enemy parent, launched
    /// along `direction` (its length is the speed).
    engine::GameObject& PlaceBouncer(const engine::Vec3& at, const engine::Vec3& direction) {
        engine::GameObject& e = engine::Instantiate(
            *gm().enemy_normal, at, engine::Quat::Identity(), gm().enemyParent.get());
        e.SetActive(true);
        e.GetComponent<EnemyMovement>()->Init(direction, direction.Length());
        return e;
    }
    /// A caterpillar (head, body, tail) from the scene's own templates, crawling every 1.5 s.
    engine::GameObject& PlaceCaterpillar(const engine::Vec3& at) {
        engine::Transform* parent = gm().enemyParent.get();
        auto make = [&](const engine::Ref<engine::GameObject>& tmpl) -> engine::GameObject& {
            engine::GameObject& part =
                engine::Instantiate(*tmpl, at, engine::Quat::Identity(), parent);
            part.SetActive(true);
            return part;
        };
        engine::GameObject& head = make(gm().enemy_snake_0);
        engine::GameObject& body = make(gm().enemy_snake_1);
        engine::GameObject& tail = make(gm().enemy_snake_2);
        head.GetComponent<EnemyTirtilScript>()->Init(body.transform(), tail.transform(), 1.5f);
        return head;
    }

    /// What a player sees once an enemy has touched the growing shape on `level`.
    void ExpectLost(int level, const std::vector<engine::Ref<engine::Transform>>& enemiesBefore,
                    std::size_t effectsBefore, const std::string& where) {
        EXPECT_EQ(state(), GameState::fail) << where;
        EXPECT_TRUE(UserInterface::ins->fail->activeSelf()) << where << ": the fail screen shows";
        EXPECT_FALSE(UserInterface::ins->game->activeSelf()) << where;
        EXPECT_TRUE(gm().fail->isPlaying()) << where << ": the fail sound was requested";
        int killers = 0;
        for (const auto& e : enemiesBefore) {
            ASSERT_TRUE(e) << where;
            EXPECT_FALSE(e->gameObject().activeSelf())
                << where << ": " << e->gameObject().name << " switched off";
            killers += HitMarkerShown(*e);
        }
        EXPECT_EQ(killers, 1) << where << ": the hit marker shows on the one enemy that touched";
        // One burst where each enemy left the field.
        const auto effects = DeathEffects();
        ASSERT_EQ(effects.size(), effectsBefore + enemiesBefore.size()) << where;
        for (std::size_t i = 0; i < enemiesBefore.size(); ++i) {
            const engine::Vec3 e = enemiesBefore[i]->position();
            const engine::Vec3 b = effects[effectsBefore + i]->transform().position();
            EXPECT_LT((e - b).Length(), 1e-4f)
                << where << ": burst at " << At(b) << ", enemy at " << At(e);
        }
        EXPECT_EQ(EncryptedPlayerPrefs::GetInt("level"), level)
            << where << ": a loss does not advance";
        EXPECT_EQ(gm().currentLevel, level) << where;
        ASSERT_FALSE(analytics.records.empty()) << where;
        EXPECT_EQ(analytics.records.back().status, engine::ProgressionStatus::fail) << where;
    }
};

// The heart picture (level 0) has no enemies of its own; its top three rows are an open
// corridor from x = -10.5 to 10.5 at z = 8.5 to 10.5, walled only by the frame above.
constexpr float kCorridorZ = 9.5f;

TEST_F(EnemySceneTest, AnEnemyTouchingTheGrowingShapeLosesTheLevel) {
    struct Case {
        const char* name;
        int level;
        bool placed;  // a bouncer launched at the press by the test, else the level's own enemy
    };
    for (const Case& c : {Case{"the sun's own bouncer, pressed where it is", 1, false},
                          Case{"a bouncer launched at the press on the heart", 0, true}}) {
        SCOPED_TRACE(c.name);
        Load(c.level);
        engine::Vec3 press;
        if (c.placed) {
            press = {4.5f, kCubeTop, kCorridorZ};
            PlaceBouncer({-1.5f, 0.8f, kCorridorZ}, {3, 0, 0});
            Frames(1);
        } else {
            ASSERT_EQ(ActiveEnemies().size(), 1u);
            const engine::Vec3 e = ActiveEnemies()[0]->position();
            press = {e.x, kCubeTop, e.z};
        }
        ASSERT_EQ(state(), GameState::menu);
        const std::size_t effectsBefore = DeathEffects().size();
        HoldUntilStateChanges(press, 400);  // the first press starts the game and grows at once
        // The enemies the level collected when play began.
        const std::vector<engine::Ref<engine::Transform>> enemies = gm().enemies;
        ASSERT_EQ(enemies.size(), 1u);
        ExpectLost(c.level, enemies, effectsBefore, c.name);
    }
}

TEST_F(EnemySceneTest, AnEnemyKnocksDownCubesOfAnEarlierHoldWithoutLosing) {
    Load(0);
    // An earlier hold in the corridor's east end, released before any enemy is around.
    const engine::Vec3 patch{6.5f, kCubeTop, kCorridorZ};
    PressAt(patch);
    Frames(12);
    ReleaseAt(patch);
    Frames(2);
    ASSERT_EQ(state(), GameState::game);
    std::vector<engine::Transform*> up;
    for (engine::Transform* c : Cubes())
        if (c->gameObject().GetComponent<CubeMover>()->enemyCanHit) up.push_back(c);
    ASSERT_GE(up.size(), 3u);
    ASSERT_EQ(gm().levelCurrentCubeCounter, static_cast<float>(up.size()));
    for (engine::Transform* c : up)
        EXPECT_FALSE(c->gameObject().GetComponent<CubeMover>()->isCurrent);

    // A bouncer runs east along the corridor into the popped patch.
    engine::GameObject& enemy = PlaceBouncer({-4.5f, 0.8f, kCorridorZ}, {4, 0, 0});
    int frames = 0;
    while (gm().levelCurrentCubeCounter == static_cast<float>(up.size()) && frames < 200) {
        Frames(1);
        ++frames;
    }
    ASSERT_LT(gm().levelCurrentCubeCounter, static_cast<float>(up.size()))
        << "the bouncer never reached the patch";
    Frames(1);

    EXPECT_EQ(state(), GameState::game) << "an older cube is no loss";
    EXPECT_TRUE(enemy.activeSelf());
    EXPECT_FALSE(HitMarkerShown(enemy.transform()));
    EXPECT_FALSE(UserInterface::ins->fail->activeSelf());
    int knocked = 0;
    for (engine::Transform* c : up) {
        const auto* mover = c->gameObject().GetComponent<CubeMover>();
        if (mover->enemyCanHit) {
            EXPECT_NEAR(c->position().y, mover->firstPos.y + 0.5f, 1e-4f)
                << "still popped: " << At(c->position());
            continue;
        }
        ++knocked;
        EXPECT_TRUE(mover->once) << "a knocked cube can be popped again";
        EXPECT_LT((c->position() - mover->firstPos).Length(), 1e-4f) << "back in its resting place";
        EXPECT_NEAR(c->localScale().x, 0.25f, 1e-4f) << "drawn knocked down";
    }
    EXPECT_GE(knocked, 1);
    EXPECT_LT(knocked, static_cast<int>(up.size())) << "only the cubes the bouncer touched";
    EXPECT_EQ(gm().levelCurrentCubeCounter, static_cast<float>(up.size() - knocked))
        << "the fill counts one cube less for each knocked down";
    // The bouncer came off the patch going back west.
    EXPECT_LT(enemy.GetComponent<engine::Rigidbody>()->velocity().x, 0.0f);
}

TEST_F(EnemySceneTest, ReleasesPastTheThresholdsRemoveTheEnemySlotsInOrder) {
    struct Case {
        const char* name;
        int level;
        std::vector<float> thresholds;  // slot k goes at thresholds[k]
        int caterpillarSlot;            // the slot swapped for a caterpillar by the test, or -1
    };
    const std::vector<Case> cases = {
        {"fish: two bouncers", 3, {0.4f, 0.7f}, -1},
        {"ice cream: two toggling enemies and a bouncer", 10, {0.25f, 0.55f, 0.8f}, -1},
        {"sailboat: three bouncers", 15, {0.25f, 0.55f, 0.8f}, -1},
        {"fish with a caterpillar in slot 1", 3, {0.4f, 0.7f}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Random::InitState(kSeed);
        Load(c.level);
        const int slots = static_cast<int>(c.thresholds.size());
        if (c.caterpillarSlot >= 0) {
            // The caterpillar takes the place of the last enemy (slots follow the sibling order).
            ASSERT_EQ(c.caterpillarSlot, slots - 1);
            engine::Transform& last =
                gm().enemyParent->GetChild(gm().enemyParent->childCount() - 1);
            const engine::Vec3 at = last.position();
            engine::Destroy(last.gameObject());
            Frames(1);
            PlaceCaterpillar(at);
            Frames(1);
        }
        ASSERT_EQ(state(), GameState::menu);
        Tap(SafeSpot());  // starts the game
        ASSERT_EQ(state(), GameState::game);
        const std::vector<engine::Ref<engine::Transform>> slot = gm().enemies;
        ASSERT_EQ(static_cast<int>(slot.size()), slots);
        if (c.caterpillarSlot >= 0) {
            EXPECT_EQ(slot[static_cast<std::size_t>(c.caterpillarSlot)]->gameObject().name,
                      "EnemyTırtıl(Clone)");
        }
        ASSERT_TRUE(gm().stars);
        ASSERT_TRUE(gm().stars->gameObject().activeInHierarchy());
        ASSERT_EQ(gm().stars->childCount(), slots);
        for (int j = 0; j < slots; ++j) {
            const auto* waiting =
                gm().stars->GetChild(j).gameObject().GetComponent<engine::ui::Image>();
            ASSERT_NE(waiting, nullptr);
            EXPECT_LT(waiting->color.a, 0.8f) << "star " << j << " waits dim";
        }
        const float total = gm().levelTotalCubeCounter;
        ASSERT_GT(total, 0.0f);

        for (int k = 0; k < slots; ++k) {
            const std::string where = "step " + std::to_string(k);
            // Fill to just past this slot's threshold, then a real release judges it.
            gm().levelCurrentCubeCounter =
                std::ceil((c.thresholds[static_cast<std::size_t>(k)] + 0.02f) * total);
            Frames(1);
            gm().enemyKill->Stop();
            const std::size_t effectsBefore = DeathEffects().size();
            Tap(SafeSpot());
            ASSERT_EQ(state(), GameState::game) << where;

            for (int j = 0; j < slots; ++j) {
                engine::Transform& e = *slot[static_cast<std::size_t>(j)];
                EXPECT_EQ(e.gameObject().activeSelf(), j > k) << where << ": slot " << j;
                engine::Animator* star =
                    gm().stars->GetChild(j).gameObject().GetComponent<engine::Animator>();
                ASSERT_NE(star, nullptr);
                EXPECT_EQ(star->currentStateName(), j <= k ? "done" : "idle")
                    << where << ": star " << j;
            }
            engine::Transform& removed = *slot[static_cast<std::size_t>(k)];
            if (removed.gameObject().name == "EnemyTırtıl(Clone)") {
                const int at = removed.GetSiblingIndex();
                for (int i : {at + 1, at + 2})
                    EXPECT_FALSE(gm().enemyParent->GetChild(i).gameObject().activeSelf())
                        << where << ": " << gm().enemyParent->GetChild(i).gameObject().name
                        << " goes with the head";
            }
            const auto effects = DeathEffects();
            ASSERT_EQ(effects.size(), effectsBefore + 1) << where;
            EXPECT_LT((effects.back()->transform().position() - removed.position()).Length(), 1e-4f)
                << where << ": burst at " << At(effects.back()->transform().position())
                << ", enemy at " << At(removed.position());
            EXPECT_TRUE(gm().enemyKill->isPlaying())
                << where << ": the enemy-kill sound was requested";
            EXPECT_EQ(gm().taptofill->activeSelf(), k == slots - 1)
                << where << ": TAP TO FILL after the last one";
        }
        // The star that went last grows out of its rest size as its animation plays.
        Frames(10);
        EXPECT_GT(gm().stars->GetChild(slots - 1).localScale().x, 1.1f);
        // ... and lights up: a waiting star is a dim, see-through disc, a done one full gold.
        const auto* lit =
            gm().stars->GetChild(slots - 1).gameObject().GetComponent<engine::ui::Image>();
        ASSERT_NE(lit, nullptr);
        EXPECT_FLOAT_EQ(lit->color.a, 1.0f);
        EXPECT_FLOAT_EQ(lit->color.r, 1.0f);
        EXPECT_EQ(state(), GameState::game) << "the enemies are gone but the picture is not filled";
    }
}

TEST_F(EnemySceneTest, ARewardedContinueAfterARealDeathBringsEveryEnemyBack) {
    constexpr int kLevel = 3;  // two bouncers
    Load(kLevel);
    const engine::Vec3 first = ActiveEnemies().at(0)->position();
    const std::size_t effectsBefore = DeathEffects().size();
    HoldUntilStateChanges({first.x, kCubeTop, first.z}, 400);
    const std::vector<engine::Ref<engine::Transform>> enemies = gm().enemies;
    ASSERT_EQ(enemies.size(), 2u);
    ExpectLost(kLevel, enemies, effectsBefore, "the death");
    ASSERT_EQ(state(), GameState::fail);

    // The fail screen's CONTINUE button, pressed and released on screen.
    const engine::ScreenRect button =
        engine.scene().Find("Continue")->GetComponent<engine::ui::RectTransform>()->ScreenRect();
    const engine::Vec2 onButton{button.x + button.width / 2, button.y + button.height / 2};
    scripted.DownAt(onButton);
    Frames(1);
    scripted.UpAt(onButton);
    Frames(2);
    ASSERT_EQ(ads.CountOf("ShowRewardedVideo"), 1);
    EXPECT_EQ(state(), GameState::fail) << "nothing comes back before the reward";
    ads.FireReward({"continue", 1}, "");
    Frames(2);

    EXPECT_EQ(state(), GameState::game);
    EXPECT_FALSE(UserInterface::ins->fail->activeSelf());
    EXPECT_TRUE(UserInterface::ins->game->activeSelf());
    std::vector<engine::Vec3> from;
    for (const auto& e : enemies) {
        EXPECT_TRUE(e->gameObject().activeSelf()) << e->gameObject().name;
        EXPECT_FALSE(HitMarkerShown(*e)) << e->gameObject().name;
        EXPECT_EQ(e->gameObject().name, kBouncer);
        from.push_back(e->position());
    }
    Frames(15);
    for (std::size_t i = 0; i < enemies.size(); ++i)
        EXPECT_GT(FlatDistance(enemies[i]->position(), from[i]), 0.5f)
            << "bouncer " << i << " moves again";

    // And the player plays on: a new press pops cubes again.
    const float before = gm().levelCurrentCubeCounter;
    Tap(SafeSpot());
    EXPECT_EQ(state(), GameState::game);
    EXPECT_GT(gm().levelCurrentCubeCounter, before);
}

// On a loss every enemy of the level bursts where it is, one a threshold removed earlier too
// (where it was removed).
TEST_F(EnemySceneTest, ALossBurstsAtEveryEnemyOfTheLevelBeatenOnesToo) {
    constexpr int kLevel = 3;  // two bouncers: slot 0 goes at 40 %
    Load(kLevel);
    Tap(SafeSpot());
    ASSERT_EQ(state(), GameState::game);
    const std::vector<engine::Ref<engine::Transform>> slot = gm().enemies;
    ASSERT_EQ(slot.size(), 2u);
    gm().levelCurrentCubeCounter = std::ceil(0.42f * gm().levelTotalCubeCounter);
    Frames(1);
    Tap(SafeSpot());
    ASSERT_FALSE(slot[0]->gameObject().activeSelf());
    ASSERT_TRUE(slot[1]->gameObject().activeSelf());
    const engine::Vec3 beaten = slot[0]->position();

    const std::size_t effectsBefore = DeathEffects().size();
    const engine::Vec3 live = slot[1]->position();
    HoldUntilStateChanges({live.x, kCubeTop, live.z}, 400);
    ASSERT_EQ(state(), GameState::fail);
    EXPECT_TRUE(HitMarkerShown(*slot[1]));
    const auto effects = DeathEffects();
    ASSERT_EQ(effects.size(), effectsBefore + 2) << "one burst per enemy of the level";
    // In slot order: the beaten enemy where it was removed, then the one that touched.
    const engine::Vec3 at[] = {beaten, slot[1]->position()};
    for (std::size_t i = 0; i < 2; ++i) {
        const engine::Vec3 b = effects[effectsBefore + i]->transform().position();
        EXPECT_LT((b - at[i]).Length(), 1e-4f)
            << "burst " << i << " at " << At(b) << ", enemy at " << At(at[i]);
    }
}

// The winning release switches the turret off, but its last salvo flies on; the finisher then
// sweeps the picture, popping every cube as part of the current shape, and the shots knock
// some of them down. The win stays a win, and the level advances by one.
TEST_F(EnemySceneTest, ASalvoInFlightAtTheWinningReleaseCannotTurnTheWinIntoALoss) {
    constexpr int kLevel = 12;  // one turret, a salvo every 1.5 s
    Load(kLevel);
    Tap(SafeSpot());  // starts the game
    ASSERT_EQ(state(), GameState::game);
    ASSERT_EQ(gm().enemies.size(), 1u);
    // The shots in flight; `youngerThan` seconds old at most.
    auto shots = [&](float youngerThan = 1e9f) {
        int n = 0;
        for (engine::Transform* root : engine.scene().roots())
            if (auto* shot = root->gameObject().GetComponent<EnemyAmmoScript>())
                n += shot->currentTime <= youngerThan;
        return n;
    };
    // Just short of a win, and a salvo just fired.
    gm().levelCurrentCubeCounter = std::ceil(0.995f * gm().levelTotalCubeCounter);
    for (int i = 0; i < 100 && shots(0.03f) < 4; ++i) Frames(1);
    ASSERT_EQ(shots(0.03f), 4) << "no salvo";

    Tap(SafeSpot());
    ASSERT_EQ(state(), GameState::done);
    ASSERT_GT(shots(), 0) << "the salvo is still in flight";
    const float counted = gm().levelCurrentCubeCounter;
    for (int i = 0; i < 200; ++i) {
        Frames(1);
        ASSERT_EQ(state(), GameState::done) << "frame " << i << " after the win";
    }
    ASSERT_LT(gm().levelCurrentCubeCounter, counted) << "no shot met a cube of the sweep";
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("level"), kLevel + 1);
    EXPECT_EQ(gm().currentLevel, kLevel + 1);
    EXPECT_FALSE(UserInterface::ins->fail->activeSelf());
    EXPECT_TRUE(UserInterface::ins->done->activeSelf());
    for (const auto& r : analytics.records)
        EXPECT_FALSE(r.kind == engine::AnalyticsRecord::Kind::progression &&
                     r.status == engine::ProgressionStatus::fail)
            << "a loss was reported";
}

}  // namespace
