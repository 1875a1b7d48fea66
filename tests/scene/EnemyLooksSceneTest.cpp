// Enemies and shots as the player sees them through the real camera on the largest board: big
// enough to read at a glance on a phone-sized screen, wherever they stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/GameManager.h"
#include "game/enemies/EnemyFireScript.h"
#include "scene/MainSceneFixture.h"

using namespace game;

namespace {

constexpr int kLargestBoardLevel = 14;  // a 32-cell picture, the largest there is
constexpr int kBoardCells = 32;

/// A screen rectangle that grows to take in points.
struct Extent {
    float x0 = std::numeric_limits<float>::max(), x1 = std::numeric_limits<float>::lowest();
    float y0 = std::numeric_limits<float>::max(), y1 = std::numeric_limits<float>::lowest();
    void Add(const engine::Vec3& s) {
        x0 = std::min(x0, s.x);
        x1 = std::max(x1, s.x);
        y0 = std::min(y0, s.y);
        y1 = std::max(y1, s.y);
    }
    /// The narrower side, pixels.
    float Narrow() const { return std::min(x1 - x0, y1 - y0); }
};

/// Takes in every vertex that `t` and what is shown below it draw, but for the shadow disc on
/// the field (it reads as the ground, not as the enemy). `t` itself counts even when it is
/// switched off, as a template's clone may be.
void AddLook(const engine::Transform& t, const engine::Camera& camera, Extent& out, bool root) {
    const engine::GameObject& o = t.gameObject();
    if (!root && !o.activeSelf()) return;
    if (o.name == "Shadow") return;
    if (auto* r = o.GetComponent<engine::MeshRenderer>(); r != nullptr && r->enabled() && r->mesh())
        for (const engine::Vec3& p : r->mesh()->positions)
            out.Add(camera.WorldToScreenPoint(t.TransformPoint(p)));
    for (int i = 0; i < t.childCount(); ++i) AddLook(t.GetChild(i), camera, out, false);
}

class EnemyLooksSceneTest : public scenetest::MainSceneFixture {
protected:
    GameManager& Load(int w, int h) {
        runtime.render().SetHeadlessScreenSize(w, h);
        scripted.SetScreenSize(w, h);
        EncryptedPlayerPrefs::InstallKeys();
        EncryptedPlayerPrefs::SetInt("game_count", 1);
        EncryptedPlayerPrefs::SetInt("level", kLargestBoardLevel);
        engine.LoadSceneNow(0);
        Frames(5);  // the play camera has cut in
        return *GameManager::instance;
    }
    /// Copies of `parts` at `at`, drawn as in play (the toggling enemy shown, not pending).
    std::vector<engine::GameObject*> Place(const std::vector<engine::GameObject*>& parts,
                                           const engine::Vec3& at) {
        std::vector<engine::GameObject*> out;
        for (engine::GameObject* t : parts) {
            engine::GameObject& c = engine::Instantiate(*t, at, engine::Quat::Identity());
            c.SetActive(true);
            c.transform().SetPosition(at);  // the toggling enemy jumps as it wakes
            if (c.name == "EnemyToggle(Clone)") {
                engine::GameObject& body = c.transform().GetChild(4).gameObject();
                body.SetActive(true);
                body.GetComponent<engine::MeshRenderer>()->SetEnabled(true);
            }
            out.push_back(&c);
        }
        return out;
    }
};

TEST_F(EnemyLooksSceneTest, EveryEnemyIsFourPercentOfTheBoardWideOnScreenAndEveryShotOneAndAHalf) {
    for (const auto& [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}}) {
        const std::string screen = std::to_string(w) + "x" + std::to_string(h);
        GameManager& gm = Load(w, h);
        ASSERT_EQ(gm.levels->GetChild(0).GetChild(0).childCount(), kBoardCells * kBoardCells);
        const engine::Camera& camera = *engine::Camera::main();
        auto* fire = gm.enemy_fire->GetComponent<EnemyFireScript>();
        ASSERT_TRUE(fire != nullptr && fire->projectile);
        struct Kind {
            const char* name;
            std::vector<engine::GameObject*> parts;
            float share;  // of the board's width
        };
        const Kind kinds[] = {
            {"bouncing", {gm.enemy_normal.get()}, 0.04f},
            {"toggling", {gm.enemy_toggle.get()}, 0.04f},
            {"following", {gm.enemy_follow.get()}, 0.04f},
            {"firing", {gm.enemy_fire.get()}, 0.04f},
            {"caterpillar",
             {gm.enemy_snake_0.get(), gm.enemy_snake_1.get(), gm.enemy_snake_2.get()},
             0.04f},
            {"projectile", {&fire->projectile->gameObject()}, 0.015f},
        };
        const float half = kBoardCells * 0.5f;
        for (const Kind& k : kinds) {
            // The middle of the board and its far and near rows, where perspective shrinks and
            // grows what stands there; each against the board's width at that depth.
            for (const float z : {0.0f, half - 1.5f, -half + 1.5f}) {
                const std::string where =
                    screen + ", " + k.name + " at z " + std::to_string(static_cast<int>(z));
                // The toggling enemy's root stands low: its look is lifted to where others are.
                const float y = std::string(k.name) == "toggling" ? 0.1f : 0.8f;
                Extent look;
                for (engine::GameObject* part : Place(k.parts, {0, y, z}))
                    AddLook(part->transform(), camera, look, true);
                const float board = camera.WorldToScreenPoint({half, 0.5f, z}).x -
                                    camera.WorldToScreenPoint({-half, 0.5f, z}).x;
                ASSERT_GT(board, 0) << where;
                EXPECT_GE(look.Narrow() / board, k.share)
                    << where << ": " << look.Narrow() << " px of a " << board << " px board";
            }
        }
    }
}

}  // namespace
