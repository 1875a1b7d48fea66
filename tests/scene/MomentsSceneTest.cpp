// How the moments of a level look on the real main scene, and that the rules around them keep
// their timing: a loss freezes the effects for a moment, shows the enemy that touched, shakes
// the view and fades the fail screen in; a win fires confetti and lights the beaten enemies'
// stars in turn, framed by a camera that shows the whole picture; a popped cube springs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/UiParticleSystem.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/VirtualCamera.h"
#include "engine/scene/Engine.h"
#include "engine/time/Random.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/Motion.h"
#include "game/effects/LossMoment.h"
#include "game/effects/WinMoment.h"
#include "game/enemies/EnemyAmmoScript.h"
#include "game/enemies/EnemyFireScript.h"
#include "game/playfield/CubeMover.h"
#include "game/ui/UserInterface.h"
#include "scene/MainSceneFixture.h"

using namespace game;

namespace {

constexpr float kCubeTop = 0.47f;  // a resting cube's top face, world y
constexpr float kDt = 0.02f;
constexpr const char* kDeathEffect = "Enemy Death Effect(Clone)";

class MomentsSceneTest : public scenetest::MainSceneFixture {
protected:
    void SetUp() override {
        MainSceneFixture::SetUp();
        engine::Random::InitState(20240611);
    }

    /// Loads the main scene on `level` (counted from 0) and lets the menu settle.
    GameManager& Load(int level) {
        EncryptedPlayerPrefs::InstallKeys();
        EncryptedPlayerPrefs::SetInt("game_count", 1);
        EncryptedPlayerPrefs::SetInt("level", level);
        engine.LoadSceneNow(0);
        Frames(5);
        return gm();
    }
    GameManager& gm() const { return *GameManager::instance; }

    engine::Vec2 ScreenOf(const engine::Vec3& world) const {
        const engine::Vec3 s = engine::Camera::main()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    void Tap(const engine::Vec3& world) {
        scripted.DownAt(ScreenOf(world));
        Frames(1);
        scripted.UpAt(ScreenOf(world));
        Frames(2);
    }
    /// A resting cube's top far from every live enemy.
    engine::Vec3 SafeSpot() const {
        engine::Vec3 best;
        float bestDistance = -1;
        engine::Transform& grid = gm().levels->GetChild(0).GetChild(0);
        for (int i = 0; i < grid.childCount(); ++i) {
            engine::Transform& c = grid.GetChild(i);
            auto* mover = c.gameObject().GetComponent<CubeMover>();
            if (mover == nullptr || !mover->once) continue;
            float nearest = std::numeric_limits<float>::max();
            for (int k = 0; k < gm().enemyParent->childCount(); ++k) {
                engine::Transform& e = gm().enemyParent->GetChild(k);
                if (!e.gameObject().activeSelf()) continue;
                nearest = std::min(nearest, std::hypot(c.position().x - e.position().x,
                                                       c.position().z - e.position().z));
            }
            if (nearest > bestDistance) {
                bestDistance = nearest;
                best = c.position();
            }
        }
        return {best.x, kCubeTop, best.z};
    }
    /// Holds on the level's first enemy until it touches the growing shape.
    void LoseToFirstEnemy() {
        ASSERT_FALSE(gm().enemyParent->childCount() == 0);
        const engine::Vec3 e = gm().enemyParent->GetChild(0).position();
        scripted.DownAt(ScreenOf({e.x, kCubeTop, e.z}));
        for (int i = 0; i < 400 && state() != GameState::fail; ++i) Frames(1);
        scripted.UpAt(ScreenOf({e.x, kCubeTop, e.z}));
        ASSERT_EQ(state(), GameState::fail);
    }
    std::vector<engine::ParticleSystem*> DeathBursts() const {
        std::vector<engine::ParticleSystem*> out;
        for (engine::Transform* root : engine.scene().roots())
            if (root->gameObject().name == kDeathEffect)
                out.push_back(root->gameObject().GetComponent<engine::ParticleSystem>());
        return out;
    }
    static int Live(const std::vector<engine::ParticleSystem*>& systems) {
        int n = 0;
        for (const auto* s : systems) n += s->liveCount();
        return n;
    }
    engine::Transform& PlayCamera() const { return gm().myCamera->transform(); }
    float FailAlpha() const {
        return UserInterface::ins->fail->GetComponent<engine::ui::CanvasGroup>()->alpha;
    }
};

TEST_F(MomentsSceneTest, ALossIsImmediateWhileItsLookHoldsShakesAndFadesTheFailScreenIn) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        Motion::SetReduced(reduced);
        Load(1);  // the sun: one bouncer
        const engine::Vec3 rest = PlayCamera().position();
        const std::size_t records = analytics.records.size();
        LoseToFirstEnemy();
        // The rules did not wait: the state, its report and the fail screen are there at once.
        ASSERT_GT(analytics.records.size(), records);
        EXPECT_EQ(analytics.records.back().status, engine::ProgressionStatus::fail);
        EXPECT_TRUE(UserInterface::ins->fail->activeSelf());
        EXPECT_FLOAT_EQ(FailAlpha(), 0) << "the fail screen waits for the hit-stop";
        LossMoment& loss = *LossMoment::ins;
        EXPECT_TRUE(LossMoment::HitStopActive());
        ASSERT_GT(loss.standIn->childCount(), 0) << "the killer stands where it was";
        EXPECT_TRUE(loss.ring->activeSelf());
        const auto bursts = DeathBursts();
        ASSERT_EQ(bursts.size(), 1u);

        // The hit-stop: the bursts wait and the view stays.
        int frames = 0;
        for (; LossMoment::HitStopActive() && frames < 100; ++frames) {
            EXPECT_EQ(Live(bursts), 0) << "frame " << frames;
            EXPECT_EQ(PlayCamera().position(), rest) << "frame " << frames;
            Frames(1);
        }
        EXPECT_NEAR(frames * kDt, LossMoment::kHitStopSeconds, 1.5f * kDt);

        // Then the bursts fly, the view shakes (not with reduced motion) and comes back.
        float shaken = 0;
        int liveMost = 0;
        for (int i = 0; i < 30; ++i) {
            Frames(1);
            liveMost = std::max(liveMost, Live(bursts));
            shaken = std::max(shaken, (PlayCamera().position() - rest).Length());
        }
        EXPECT_GT(liveMost, 10) << "the burst flies after the hit-stop";
        if (reduced) {
            EXPECT_EQ(shaken, 0) << "no shake with reduced motion";
        } else {
            EXPECT_GT(shaken, 0.05f) << "a small shake";
            EXPECT_LT(shaken, 0.5f) << "a small shake";
        }
        EXPECT_EQ(PlayCamera().position(), rest) << "the view is back where it was";
        EXPECT_FLOAT_EQ(FailAlpha(), 1) << "faded in by now";
        EXPECT_GT(loss.standIn->childCount(), 0) << "the killer stays in view";

        // The offer's own timer is the rule's: NO THANKS after 2 s, not 2 s plus the moment.
        const float since = loss.sinceLoss();
        const int toTwo = static_cast<int>(std::lround((2.0f - since) / kDt));
        Frames(toTwo - 3);
        EXPECT_FALSE(UserInterface::ins->noThanks->activeSelf());
        Frames(5);
        EXPECT_TRUE(UserInterface::ins->noThanks->activeSelf());

        // A paid continue brings the real enemy back and the copy goes.
        gm().Resume();
        Frames(1);
        EXPECT_EQ(loss.standIn->childCount(), 0);
        EXPECT_FALSE(loss.ring->activeSelf());
    }
    Motion::SetReduced(false);
}

// The enemy that touched is drawn where it stood, whichever kind it is: a caterpillar whole,
// with its hit marker on the part that touched; a shot, which is gone the same frame.
TEST_F(MomentsSceneTest, TheCopyOfTheKillerShowsTheWholeEnemyWithItsMarkerDrawnLarger) {
    struct Case {
        const char* name;
        int level;
        int copies;  // drawn pieces, at least
    };
    for (const Case& c : {Case{"a bouncer", 1, 3}, Case{"a caterpillar", 18, 15}}) {
        SCOPED_TRACE(c.name);
        Load(c.level);
        LoseToFirstEnemy();
        const LossMoment& loss = *LossMoment::ins;
        engine::Transform* killer = LossMoment::FindKiller();
        ASSERT_NE(killer, nullptr);
        EXPECT_FALSE(killer->gameObject().activeSelf()) << "the rule switched it off";
        int drawn = 0;
        engine::Transform* marker = nullptr;
        for (int i = 0; i < loss.standIn->childCount(); ++i) {
            engine::Transform& t = loss.standIn->GetChild(i);
            if (t.gameObject().name == "Marker") marker = &t;
            drawn += t.gameObject().GetComponent<engine::MeshRenderer>() != nullptr;
        }
        EXPECT_GE(drawn, c.copies);
        ASSERT_NE(marker, nullptr) << "the hit marker is copied";
        EXPECT_FLOAT_EQ(marker->localScale().x, LossMoment::kMarkerScale);
        EXPECT_LT((marker->position() - killer->GetChild(1).position()).Length(), 1e-3f);
        const engine::Vec3 ring = loss.ring->transform().position();
        EXPECT_NEAR(ring.x, killer->position().x, 1e-3f);
        EXPECT_NEAR(ring.z, killer->position().z, 1e-3f);
    }
}

// A shot that touches the growing shape is gone at the end of that frame; its copy stays.
TEST_F(MomentsSceneTest, AShotThatEndsTheLevelIsShownAfterItIsGone) {
    Load(0);  // the heart: no enemies of its own
    Tap(SafeSpot());
    ASSERT_EQ(state(), GameState::game);
    const engine::Vec3 spot = SafeSpot();
    scripted.DownAt(ScreenOf(spot));
    engine::Transform& grid = gm().levels->GetChild(0).GetChild(0);
    engine::Transform* popped = nullptr;
    for (int i = 0; i < 20 && popped == nullptr; ++i) {
        Frames(1);
        for (int k = 0; k < grid.childCount() && popped == nullptr; ++k)
            if (auto* m = grid.GetChild(k).gameObject().GetComponent<CubeMover>();
                m != nullptr && m->isCurrent && !m->once)
                popped = &grid.GetChild(k);
    }
    ASSERT_NE(popped, nullptr) << "the hold pops cubes";
    auto* fire = gm().enemy_fire->GetComponent<EnemyFireScript>();
    ASSERT_TRUE(fire != nullptr && fire->projectile);
    // A shot resting against the popped cube's side, level with where shots fly.
    const engine::Vec3 at = popped->position() + engine::Vec3{0.6f, 0.3f, 0};
    engine::Instantiate(fire->projectile->gameObject(), at, engine::Quat::Identity());
    for (int i = 0; i < 10 && state() == GameState::game; ++i) Frames(1);
    scripted.UpAt(ScreenOf(spot));
    ASSERT_EQ(state(), GameState::fail);
    Frames(1);
    for (engine::Transform* root : engine.scene().roots())
        EXPECT_EQ(root->gameObject().GetComponent<EnemyAmmoScript>(), nullptr)
            << "the shot is gone";
    const LossMoment& loss = *LossMoment::ins;
    EXPECT_GT(loss.standIn->childCount(), 1) << "its shell and its marker";
    EXPECT_NEAR(loss.ring->transform().position().x, at.x, 0.3f);
}

// A win: confetti from every cannon (none with reduced motion), and on the won screen one
// star per beaten enemy lighting up in turn with its sparkles.
TEST_F(MomentsSceneTest, AWinFiresConfettiAndLightsTheBeatenEnemiesStarsInTurn) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        Motion::SetReduced(reduced);
        Load(3);  // two bouncers
        Tap(SafeSpot());
        ASSERT_EQ(state(), GameState::game);
        gm().levelCurrentCubeCounter = std::ceil(0.995f * gm().levelTotalCubeCounter);
        Frames(1);
        scripted.DownAt(ScreenOf(SafeSpot()));
        Frames(1);
        scripted.UpAt(ScreenOf(SafeSpot()));
        Frames(1);
        ASSERT_EQ(state(), GameState::done);
        const WinMoment& win =
            *GameManager::instance->gameObject().scene().Find("Moments")->GetComponent<WinMoment>();
        for (const auto& system : win.confetti)
            EXPECT_EQ(system->liveCount(),
                      reduced ? 0 : win.confettiPerCannon * static_cast<int>(win.cannons.size()));

        engine::Transform& row = *win.stars;
        ASSERT_EQ(WinMoment::StarCount(), 2);
        EXPECT_TRUE(row.GetChild(0).gameObject().activeSelf());
        EXPECT_TRUE(row.GetChild(1).gameObject().activeSelf());
        EXPECT_FALSE(row.GetChild(2).gameObject().activeSelf()) << "two enemies, two stars";
        auto lit = [&](int k) {
            return row.GetChild(k)
                       .gameObject()
                       .GetComponent<engine::Animator>()
                       ->currentStateName() == "done";
        };
        auto sparkling = [&](int k) {
            return row.GetChild(k)
                       .Find("Sparkles")
                       ->gameObject()
                       .GetComponent<engine::UiParticleSystem>()
                       ->liveCount() > 0;
        };
        // Star k lights kFirstStarDelay + k × kStarInterval after the win.
        float t = kDt;
        std::vector<float> litAt(2, -1);
        for (; t < 1.5f; t += kDt) {
            Frames(1);
            for (int k = 0; k < 2; ++k)
                if (litAt[k] < 0 && lit(k)) {
                    litAt[k] = t;
                    Frames(1);
                    t += kDt;
                    EXPECT_TRUE(sparkling(k)) << "star " << k << " sparkles as it lights";
                }
        }
        EXPECT_NEAR(litAt[0], WinMoment::kFirstStarDelay, 2.5f * kDt);
        EXPECT_NEAR(litAt[1], WinMoment::kFirstStarDelay + WinMoment::kStarInterval, 2.5f * kDt);
    }
    Motion::SetReduced(false);
}

// The star over the progress bar sparkles the moment its enemy is beaten.
TEST_F(MomentsSceneTest, AStarOverTheProgressBarSparklesWhenItsEnemyIsBeaten) {
    Load(3);  // two bouncers: slot 0 goes at 40 %
    Tap(SafeSpot());
    gm().levelCurrentCubeCounter = std::ceil(0.42f * gm().levelTotalCubeCounter);
    Frames(1);
    auto sparkles = [&](int k) {
        return gm()
            .stars->GetChild(k)
            .Find("Sparkles")
            ->gameObject()
            .GetComponent<engine::UiParticleSystem>();
    };
    EXPECT_EQ(sparkles(0)->liveCount(), 0);
    Tap(SafeSpot());
    ASSERT_FALSE(gm().enemies[0]->gameObject().activeSelf()) << "slot 0 beaten";
    EXPECT_GT(sparkles(0)->liveCount(), 0);
    EXPECT_EQ(sparkles(1)->liveCount(), 0) << "slot 1 is still in play";
}

// Once won, the camera shows the whole picture, frame and popped cubes included, between the
// praise at the top of the won screen and its NEXT button, on both phone sizes.
TEST_F(MomentsSceneTest, TheWinCameraShowsTheWholePictureBetweenThePraiseAndNext) {
    for (const auto& [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}}) {
        for (const int level : {0, 14}) {  // the smallest board (24) and the largest (32)
            const std::string where =
                std::to_string(w) + "x" + std::to_string(h) + ", level " + std::to_string(level);
            runtime.render().SetHeadlessScreenSize(w, h);
            scripted.SetScreenSize(w, h);
            Load(level);
            Tap(SafeSpot());
            gm().levelCurrentCubeCounter = std::ceil(0.995f * gm().levelTotalCubeCounter);
            Frames(1);
            Tap(SafeSpot());
            ASSERT_EQ(state(), GameState::done) << where;
            Frames(40);  // the blend to the win camera is over
            const engine::Camera& camera = *engine::Camera::main();
            engine::Transform& done = UserInterface::ins->done->transform();
            const engine::ScreenRect praise = done.Find("Praise")
                                                  ->gameObject()
                                                  .GetComponent<engine::ui::RectTransform>()
                                                  ->ScreenRect();
            const engine::ScreenRect next = done.Find("Next")
                                                ->gameObject()
                                                .GetComponent<engine::ui::RectTransform>()
                                                ->ScreenRect();
            const float n =
                std::sqrt(static_cast<float>(gm().levels->GetChild(0).GetChild(0).childCount()));
            const float half = (n + 1) * 0.5f;  // the black frame round the picture too
            for (const float x : {-half, half})
                for (const float z : {-half, half})
                    for (const float y : {-0.5f, 1.0f}) {
                        const engine::Vec3 s = camera.WorldToScreenPoint({x, y, z});
                        EXPECT_GE(s.x, 0) << where;
                        EXPECT_LE(s.x, static_cast<float>(w)) << where;
                        EXPECT_GE(s.y, next.y + next.height) << where << ": over NEXT";
                        EXPECT_LE(s.y, praise.y) << where << ": under the praise";
                    }
        }
    }
}

// A pop springs: the cube lands squashed at its new height, its top shoots past where it
// rests, and it settles exactly at its rest shape; the rule's position is never touched.
TEST_F(MomentsSceneTest, APoppedCubeSpringsUpPastItsRestShapeAndSettles) {
    Load(0);
    Tap(SafeSpot());  // starts the game
    const engine::Vec3 spot = SafeSpot();
    engine::Transform* cube = nullptr;
    engine::Transform& grid = gm().levels->GetChild(0).GetChild(0);
    for (int i = 0; i < grid.childCount(); ++i)
        if (std::abs(grid.GetChild(i).position().x - spot.x) < 0.5f &&
            std::abs(grid.GetChild(i).position().z - spot.z) < 0.5f)
            cube = &grid.GetChild(i);
    ASSERT_NE(cube, nullptr);
    const engine::Vec3 rest = cube->localScale();
    const float down = cube->position().y;
    scripted.DownAt(ScreenOf(spot));
    const CubeMover& mover = *cube->gameObject().GetComponent<CubeMover>();
    for (int i = 0; i < 10 && mover.once; ++i) Frames(1);
    scripted.UpAt(ScreenOf(spot));
    ASSERT_FALSE(mover.once) << "popped";
    float lowest = 10, highest = 0;
    for (int i = 0; i < 20; ++i) {
        EXPECT_FLOAT_EQ(cube->position().y, down + 0.5f) << "frame " << i;
        lowest = std::min(lowest, cube->localScale().y / rest.y);
        highest = std::max(highest, cube->localScale().y / rest.y);
        Frames(1);
    }
    EXPECT_LT(lowest, 0.8f) << "lands squashed";
    EXPECT_GT(highest, 1.2f) << "shoots past its rest shape";
    EXPECT_EQ(cube->localScale(), rest) << "and settles";
}

}  // namespace
