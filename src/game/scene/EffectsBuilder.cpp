#include "game/scene/EffectsBuilder.h"

#include <array>
#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/UiParticleSystem.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/effects/CameraShake.h"
#include "game/effects/HitStopClock.h"
#include "game/effects/StarSparkle.h"
#include "game/enemies/EnemyParts.h"

namespace game {
namespace {

using engine::Color;
using engine::GameObject;
using engine::ParticleSettings;
using engine::Scene;
using engine::Vec3;

constexpr int kBurstCount = 24;
constexpr int kSparkles = 14;
constexpr std::array<Color, 4> kConfettiColors = {
    Color(1, 0.35f, 0.5f), Color(0.3f, 0.7f, 1), Color(1, 0.85f, 0.25f), Color(0.45f, 0.9f, 0.45f)};

ParticleSettings BurstSettings() {
    ParticleSettings s;
    s.capacity = kBurstCount;
    s.lifetime = {0.45f, 0.8f};
    s.speed = {5, 10};
    // Out over the field more than up: seen from above, a burst straight up hardly spreads,
    // and one that sinks into the cubes does not show.
    s.spread = 100;
    s.launchAxes = {1, 0.4f, 1};
    s.radius = 0.2f;
    s.size = {0.24f, 0.4f};
    s.sizeOverLife = {{0, 1}, {0.6f, 0.85f}, {1, 0}};
    s.colorOverLife = {
        {0, Color(1, 1, 1)}, {0.35f, Color(1, 0.82f, 0.3f)}, {1, Color(1, 0.45f, 0.15f)}};
    s.gravity = {0, -6, 0};
    s.drag = 2.5f;
    s.spin = {240, 720};
    return s;
}

ParticleSettings ConfettiSettings(int perCannon, int cannons) {
    ParticleSettings s;
    s.capacity = perCannon * cannons;
    s.lifetime = {2.6f, 3.6f};
    s.speed = {18, 30};
    s.spread = 30;
    s.size = {0.9f, 1.4f};
    s.shape = {1, 0.06f, 0.6f};  // paper strips, tumbling
    s.sizeOverLife = {{0, 1}, {0.85f, 1}, {1, 0}};
    // The win camera looks down on the board: its screen's "down" is the board's near edge
    // (-Z), so that is where the strips drift once the shot has spent itself.
    s.gravity = {0, -1, -4};
    s.drag = 1.4f;
    s.spin = {180, 540};
    return s;
}

ParticleSettings SparkleSettings() {
    // Canvas reference units (1080 across).
    ParticleSettings s;
    s.capacity = 16;
    s.lifetime = {0.35f, 0.6f};
    s.speed = {160, 380};
    s.size = {16, 28};
    s.sizeOverLife = {{0, 1}, {1, 0.2f}};
    s.colorOverLife = {
        {0, Color(1, 1, 0.9f, 1)}, {0.5f, Color(1, 0.85f, 0.3f, 1)}, {1, Color(1, 0.6f, 0.1f, 0)}};
    s.gravity = {0, -200, 0};
    s.drag = 2.5f;
    return s;
}

/// The sparkles of a star: a child that bursts when the star's "done" animation starts.
void AddSparkles(Scene& scene, GameObject& star, const engine::ImagePtr& sprite) {
    auto* animator = star.GetComponent<engine::Animator>();
    if (animator == nullptr) return;
    GameObject& holder = scene.CreateObject("Sparkles", &star.transform());
    holder.AddComponent<engine::ui::RectTransform>().Stretch();
    auto& particles = holder.AddComponent<engine::UiParticleSystem>(SparkleSettings());
    particles.sprite = sprite;
    auto& sparkle = star.AddComponent<StarSparkle>();
    sparkle.star = *animator;
    sparkle.sparkles = particles;
    sparkle.count = kSparkles;
}

/// The first star over the progress bar, whose look the won screen's stars copy.
GameObject* FirstStar(const Screens& screens) {
    if (screens.targetEnemies == nullptr) return nullptr;
    auto* animator = screens.targetEnemies->GetComponentInChildren<engine::Animator>(true);
    return animator != nullptr ? &animator->gameObject() : nullptr;
}

void BuildLoss(Scene& scene, GameObject& root, const Board& board, LossMoment& loss) {
    loss.standIn = scene.CreateObject("Killer", &root.transform()).transform();
    GameObject& ring = scene.CreateObject("Killer Ring", &root.transform());
    auto dark = std::make_shared<engine::Material>(Color(0.06f, 0.05f, 0.08f), "killerRingRim");
    dark->unlit = true;
    loss.ringMaterial = std::make_shared<engine::Material>(Color::White(), "killerRing");
    loss.ringMaterial->unlit = true;
    auto torus = engine::GetPrimitiveMesh(engine::PrimitiveType::torus);
    GameObject& rim = scene.CreateObject("Rim", &ring.transform());
    rim.transform().SetLocalScale({2.0f, 0.06f, 2.0f});
    rim.AddComponent<engine::MeshRenderer>(torus, dark);
    GameObject& glow = scene.CreateObject("Glow", &ring.transform());
    glow.transform().SetLocalPosition({0, 0.01f, 0});
    glow.transform().SetLocalScale({1.7f, 0.08f, 1.7f});
    glow.AddComponent<engine::MeshRenderer>(torus, loss.ringMaterial);
    ring.SetActive(false);
    loss.ring = ring;
    if (board.playCamera != nullptr)
        loss.shake = board.playCamera->gameObject().AddComponent<CameraShake>();
}

void BuildConfetti(Scene& scene, GameObject& root, int boardSize, WinMoment& win) {
    GameObject& confetti = scene.CreateObject("Confetti", &root.transform());
    const float h = static_cast<float>(boardSize) * 0.5f;
    // From the near corners, across the picture and inwards.
    win.cannons = {{{-h - 0.5f, 2.5f, -h * 0.9f}, {0.45f, 0.25f, 1}},
                   {{h + 0.5f, 2.5f, -h * 0.9f}, {-0.45f, 0.25f, 1}}};
    win.confettiPerCannon = 30;
    auto cube = engine::GetPrimitiveMesh(engine::PrimitiveType::cube);
    for (std::size_t i = 0; i < kConfettiColors.size(); ++i) {
        GameObject& o = scene.CreateObject("Confetti " + std::to_string(i), &confetti.transform());
        auto material =
            std::make_shared<engine::Material>(kConfettiColors[i], "confetti " + std::to_string(i));
        auto& system = o.AddComponent<engine::ParticleSystem>(
            ConfettiSettings(win.confettiPerCannon, static_cast<int>(win.cannons.size())), cube,
            material);
        win.confetti.emplace_back(system);
    }
}

void BuildWinStars(Scene& scene, const Screens& screens, WinMoment& win) {
    GameObject* model = FirstStar(screens);
    if (screens.done == nullptr || model == nullptr) return;
    const auto* image = model->GetComponent<engine::ui::Image>();
    const auto* animator = model->GetComponent<engine::Animator>();
    GameObject& row = scene.CreateObject("Win Stars", &screens.done->transform());
    // Where the stars over the progress bar stand while the level is played.
    row.AddComponent<engine::ui::RectTransform>().Set({0.3f, 0.8f}, {0.7f, 0.86f}, {}, {});
    for (int k = 0; k < 3; ++k) {
        GameObject& star = scene.CreateObject("Star " + std::to_string(k), &row.transform());
        auto& rt = star.AddComponent<engine::ui::RectTransform>();
        rt.Set({0.5f, 0.5f}, {0.5f, 0.5f}, {}, {});
        rt.sizeDelta = {100, 100};
        auto& img = star.AddComponent<engine::ui::Image>();
        img.sprite = image != nullptr ? image->sprite : nullptr;
        img.color = image != nullptr ? image->color : Color(1, 1, 1, 0.5f);
        img.raycastTarget = false;
        star.AddComponent<engine::Animator>(animator->controller());
        AddSparkles(scene, star, img.sprite);
    }
    win.stars = row.transform();
}

}  // namespace

engine::GameObject& BuildEnemyDeathEffect(engine::Scene& scene) {
    engine::GameObject& deathEffect = scene.CreateTemplate("Enemy Death Effect");
    // Outlined like the enemies, so the bits read on a yellow picture as on a dark one; unlit,
    // so they stay bright whatever the light.
    auto material = enemy_parts::OutlinedMaterial(Color::White(), "burst");
    material->unlit = true;
    // Before the particles, so that it sets their clock before they step.
    deathEffect.AddComponent<HitStopClock>();
    auto& burst = deathEffect.AddComponent<engine::ParticleSystem>(
        BurstSettings(), enemy_parts::OutlinedMesh(engine::PrimitiveType::cube), material);
    burst.burstOnEnable = kBurstCount;
    burst.stopAction = engine::ParticleStopAction::disable;
    return deathEffect;
}

Moments BuildMoments(engine::Scene& scene, int boardSize, const Board& board,
                     const Screens& screens) {
    GameObject& root = scene.CreateObject("Moments");
    Moments out;
    out.loss = &root.AddComponent<LossMoment>();
    out.win = &root.AddComponent<WinMoment>();
    BuildLoss(scene, root, board, *out.loss);
    BuildConfetti(scene, root, boardSize, *out.win);
    BuildWinStars(scene, screens, *out.win);
    // The stars over the progress bar sparkle as their enemies are beaten.
    if (screens.targetEnemies != nullptr) {
        engine::Transform& groups = screens.targetEnemies->transform();
        for (int g = 0; g < groups.childCount(); ++g) {
            engine::Transform& group = groups.GetChild(g);
            for (int k = 0; k < group.childCount(); ++k) {
                GameObject& star = group.GetChild(k).gameObject();
                const auto* image = star.GetComponent<engine::ui::Image>();
                AddSparkles(scene, star, image != nullptr ? image->sprite : nullptr);
            }
        }
    }
    return out;
}

}  // namespace game
