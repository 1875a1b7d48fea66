/*
 * Simulates a particle pool and turns its live particles into overlay quads. Update emits a
 * waiting burst and steps the pool, while Populate only reads the pool and appends one quad per
 * visible particle. Nothing is kept between draws apart from the pool itself.
 */
#include "engine/fx/UiParticleSystem.h"

#include <algorithm>

#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "engine/ui/RectTransform.h"

namespace engine {

UiParticleSystem::UiParticleSystem(const UiParticleSystem& o)
    : ui::Graphic(o),
      settings(o.settings),
      sprite(o.sprite),
      burstOnEnable(o.burstOnEnable),
      timeScale(o.timeScale) {}

void UiParticleSystem::Awake() {
    // Seeded by the slot in the tree, so neighbouring bursts differ.
    pool_ = ParticlePool(
        settings, 0x51ED270Bu + static_cast<std::uint32_t>(transform().GetSiblingIndex() * 7919));
    awake_ = true;
}

void UiParticleSystem::OnEnable() {
    pendingBurst_ = burstOnEnable > 0;
}

void UiParticleSystem::OnDisable() {
    Clear();
}

int UiParticleSystem::Emit(int count) {
    // Awake replaces pool_ with one built from the settings, so particles emitted earlier would be
    // lost.
    return awake_ ? pool_.Emit(count) : 0;
}

void UiParticleSystem::Clear() {
    pool_.Clear();
    pendingBurst_ = false;
}

void UiParticleSystem::Update() {
    if (!pendingBurst_ && pool_.liveCount() == 0) return;
    const float dt = Time::deltaTime() * std::max(timeScale, 0.0f);
    if (!(dt > 0)) return;
    if (pendingBurst_) {
        pendingBurst_ = false;
        pool_.Emit(burstOnEnable);
    }
    pool_.Step(dt);
}

void UiParticleSystem::Populate(const ui::UiDrawContext& ctx, const ui::UiNode& node,
                                UiDrawList& out) {
    if (pool_.liveCount() == 0) return;
    // A sprite that is set but empty draws nothing, whereas no sprite at all gives solid quads.
    if (sprite && sprite->empty()) return;
    const Vec2 centre = node.CanvasRect().center();
    const Vec2 scale = node.space.scale;
    const Color tint = drawColor();
    // Only x and y of the position and shape are used; depth and rotation have no effect here.
    for (const Particle& p : pool_.particles()) {
        if (!p.alive) continue;
        const float size = pool_.SizeOf(p);
        // A negative node scale mirrors the positions below, but a quad's width and height must
        // stay positive.
        const float w = std::abs(size * settings.shape.x * scale.x) * ctx.scale;
        const float h = std::abs(size * settings.shape.y * scale.y) * ctx.scale;
        const Color c = pool_.ColorOf(p);
        UiQuad q;
        q.color = {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
        if (w <= 0 || h <= 0 || q.color.a <= 0) continue;
        const float x = (centre.x + p.position.x * scale.x) * ctx.scale;
        const float y = (centre.y + p.position.y * scale.y) * ctx.scale;
        // The rectangle starts at its corner: a centre x of 100 with width 20 gives 90.
        q.rect = {x - w * 0.5f, y - h * 0.5f, w, h};
        q.image = sprite;
        out.quads.push_back(std::move(q));
    }
}

}  // namespace engine
