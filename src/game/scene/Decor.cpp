/*
 * Adds small looping motions to scene objects and builds a flat, spinning plane of light rays.
 * Each motion is a component put on the target and then handed to a ReducedMotionGate on the same
 * object, so a new kind of motion added here must also go through HoldForReducedMotion. The rays
 * come from a texture computed pixel by pixel at build time, so they need no image file.
 */
#include "game/scene/Decor.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/image/Image.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture2D.h"
#include "game/playfield/Oscillator.h"
#include "game/playfield/ReducedMotionGate.h"
#include "game/playfield/Rotate.h"

namespace game {
namespace {

constexpr int kRays = 12;
constexpr int kRaysSide = 128;
// Peak opacity of a ray: a light veil over the backdrop, never a stripe pattern.
constexpr float kRayAlpha = 0.55f;

// White wedges around the centre that fade out towards the rim, transparent in between.
std::shared_ptr<engine::Texture2D> RaysTexture() {
    auto img = std::make_shared<engine::Image>(kRaysSide, kRaysSide);
    constexpr float kTwoPi = 6.2831855f;
    for (int y = 0; y < kRaysSide; ++y)
        for (int x = 0; x < kRaysSide; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / kRaysSide * 2 - 1;
            const float dy = (static_cast<float>(y) + 0.5f) / kRaysSide * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            // The angle counted in ray widths. atan2 gives -pi to pi; adding a full turn first
            // keeps the value positive, from 6 to 18 for 12 rays. One unit is 30 degrees, and a
            // fraction below 0.5 lights the first 15 of them.
            const float turn = (std::atan2(dy, dx) + kTwoPi) / kTwoPi * kRays;
            const bool inRay = turn - std::floor(turn) < 0.5f;
            // Fades with the square of the radius: at r = 0.5 the alpha is 0.55 * 0.75 = 0.41,
            // stored as 105. The clamp matters in the corners, where r exceeds 1 and the result
            // would turn negative.
            const float alpha = inRay ? kRayAlpha * std::clamp(1.0f - r * r, 0.0f, 1.0f) : 0.0f;
            img->Set(x, y, {255, 255, 255, static_cast<std::uint8_t>(alpha * 255)});
        }
    return std::make_shared<engine::Texture2D>(img, "rays");
}

// Decoration moves only while the player has not asked for less motion.
void HoldForReducedMotion(engine::GameObject& target, engine::Component& motion) {
    target.AddComponent<ReducedMotionGate>().motion = motion;
}

}  // namespace

void AddPulse(engine::GameObject& target, float amplitude, float period) {
    auto& o = target.AddComponent<Oscillator>();
    o.scale = true;
    o.m_Amplitude = amplitude;
    o.m_Period = period;
    HoldForReducedMotion(target, o);
}

void AddBob(engine::GameObject& target, float amplitude, float period) {
    auto& o = target.AddComponent<Oscillator>();
    o.position = true;
    o.m_Amplitude = amplitude;
    o.m_Period = period;
    HoldForReducedMotion(target, o);
}

engine::GameObject& AddSunburst(engine::Scene& scene, engine::Transform& parent, float size,
                                float height) {
    engine::GameObject& rays = scene.CreateObject("Sunburst", &parent);
    rays.transform().SetPosition({0, height, 0});
    // The plane primitive is 10 units across.
    rays.transform().SetLocalScale({size / 10, 1, size / 10});
    auto material = std::make_shared<engine::Material>(engine::Color::White(), "rays");
    material->mainTexture = RaysTexture();
    material->transparent = true;
    material->unlit = true;
    rays.AddComponent<engine::MeshRenderer>(engine::GetPrimitiveMesh(engine::PrimitiveType::plane),
                                            material);
    HoldForReducedMotion(rays, rays.AddComponent<Rotate>());
    return rays;
}

}  // namespace game
