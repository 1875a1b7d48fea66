/*
 * Shows a particle pool in the scene by copying each slot into the transform of the child object
 * with the same index. Awake builds the pool, the material and the children; after that Update
 * emits a waiting burst, steps the pool and calls Refresh while particles live. When the last one
 * dies, Update hides the children and carries out the stop action. Emit may also be called from
 * outside and refreshes the children itself.
 */
#include "engine/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

// A seed from where the system stands and its place among its siblings, so that bursts in
// different places, and systems side by side, differ while a run stays reproducible.
std::uint32_t SeedFrom(const Transform& t) {
    const Vec3 p = t.position();
    std::uint32_t h = 2166136261u;
    for (float f : {p.x, p.y, p.z}) {
        std::uint32_t bits = 0;  // std::bit_cast, which libc++ 13 (the browser build) lacks
        std::memcpy(&bits, &f, sizeof bits);
        // Multiplying by an odd number modulo 2^32 loses no information, so a change in a single
        // coordinate always changes the seed.
        h = (h ^ bits) * 16777619u;
    }
    return (h ^ static_cast<std::uint32_t>(t.GetSiblingIndex())) * 16777619u;
}

}  // namespace

// The pool, draw material and per-slot flags start at their defaults and are made in Awake.
// holder_ is carried over so that BuildPool can adopt existing children.
ParticleSystem::ParticleSystem(const ParticleSystem& o)
    : Component(o),
      settings(o.settings),
      mesh(o.mesh),
      material(o.material),
      burstOnEnable(o.burstOnEnable),
      timeScale(o.timeScale),
      stopAction(o.stopAction),
      holder_(o.holder_) {}

void ParticleSystem::Awake() {
    pool_ = ParticlePool(settings, SeedFrom(transform()));
    // Tinting writes to the material's colour, so a private copy keeps the tint away from other
    // users of the shared material. baseColor_ keeps the untinted colour, which Refresh multiplies
    // afresh each time; otherwise the tint would build up from frame to frame.
    if (!settings.colorOverLife.empty()) {
        auto own = material ? std::make_shared<Material>(*material) : std::make_shared<Material>();
        own->name = (material ? material->name : std::string("particles")) + " (Particles)";
        baseColor_ = own->color;
        drawMaterial_ = std::move(own);
    } else {
        drawMaterial_ = material;
    }
    BuildPool();
}

void ParticleSystem::BuildPool() {
    // A copy of a live system brings its own children along (the handle points at them).
    if (holder_ && holder_->transform().childCount() == pool_.capacity()) {
        for (int i = 0; i < pool_.capacity(); ++i)
            if (auto* r =
                    holder_->transform().GetChild(i).gameObject().GetComponent<MeshRenderer>())
                r->SetSharedMaterial(drawMaterial_);
    } else {
        GameObject& holder = gameObject().scene().CreateObject("Particles", &transform());
        holder.SetLayer(gameObject().layer());
        // Off before the renderers come, so none of them registers until particles live.
        holder.SetActive(false);
        for (int i = 0; i < pool_.capacity(); ++i) {
            GameObject& p = gameObject().scene().CreateObject("Particle", &holder.transform());
            p.SetLayer(gameObject().layer());
            // Refresh leaves a slot's transform alone until its particle has lived, so unused
            // slots must start out invisible.
            p.transform().SetLocalScale(Vec3::Zero());
            p.AddComponent<MeshRenderer>(mesh, drawMaterial_);
        }
        holder_ = holder;
    }
    // Set directly rather than through Show, which does nothing when shown_ already has the
    // requested value; an adopted holder may be active whatever shown_ says.
    holder_->SetActive(false);
    shown_ = false;
    drawnAlive_.assign(static_cast<std::size_t>(pool_.capacity()), 0);
}

void ParticleSystem::OnEnable() {
    pendingBurst_ = burstOnEnable > 0;
}

void ParticleSystem::OnDisable() {
    Clear();
}

int ParticleSystem::Emit(int count) {
    return Emit(count, Vec3::Zero(), Vec3::Zero());
}

int ParticleSystem::Emit(int count, const Vec3& localOrigin, const Vec3& direction) {
    if (!holder_) return 0;  // before Awake
    const int n = pool_.Emit(count, localOrigin, direction);
    if (n > 0) {
        emitted_ = true;
        Refresh();  // shown in this frame's render already
    }
    return n;
}

void ParticleSystem::Clear() {
    pool_.Clear();
    pendingBurst_ = false;
    // With this reset, Update finds no finished emission and runs no stop action.
    emitted_ = false;
    if (holder_) Show(false);
}

void ParticleSystem::Show(bool shown) {
    if (shown_ == shown || !holder_) return;
    shown_ = shown;
    holder_->SetActive(shown);
}

void ParticleSystem::Update() {
    if (!holder_ || (!pendingBurst_ && pool_.liveCount() == 0)) return;
    // A negative timeScale counts as 0.
    const float dt = Time::deltaTime() * std::max(timeScale, 0.0f);
    if (!(dt > 0)) return;  // held: nothing moves, a waiting burst keeps waiting
    if (pendingBurst_) {
        pendingBurst_ = false;
        if (pool_.Emit(burstOnEnable) > 0) emitted_ = true;
    }
    // A new burst is stepped in the same frame, so its particles are already dt old when first
    // drawn. Those with a lifetime of dt or less die unseen, yet still count towards the stop
    // action.
    pool_.Step(dt);
    if (pool_.liveCount() > 0) {
        Refresh();
        return;
    }
    Show(false);
    if (!emitted_) return;
    // Reset before acting, so the stop action runs once per run of emissions and not on later idle
    // frames.
    emitted_ = false;
    if (stopAction == ParticleStopAction::disable) gameObject().SetActive(false);
    if (stopAction == ParticleStopAction::destroy) Destroy(gameObject());
}

void ParticleSystem::Refresh() {
    Show(true);
    const std::vector<Particle>& particles = pool_.particles();
    Transform& holder = holder_->transform();
    // Slot i is drawn by child i, so the holder's children must keep their order and number.
    for (std::size_t i = 0; i < particles.size(); ++i) {
        const Particle& p = particles[i];
        Transform& t = holder.GetChild(static_cast<int>(i));
        if (p.alive) {
            t.SetLocalPosition(p.position);
            t.SetLocalRotation(p.rotation);
            t.SetLocalScale(settings.shape * pool_.SizeOf(p));
            drawnAlive_[i] = 1;
        } else if (drawnAlive_[i] != 0) {
            // Written once, on the first refresh after the death; later refreshes skip the slot
            // until it is reused.
            t.SetLocalScale(Vec3::Zero());
            drawnAlive_[i] = 0;
        }
    }
    if (!settings.colorOverLife.empty() && drawMaterial_) {
        // Two live particles at life fractions 0.2 and 0.6 tint the whole system with the curve's
        // colour at 0.4.
        const Color tint = pool_.ColorAt(pool_.MeanLifeFraction());
        drawMaterial_->color = {baseColor_.r * tint.r, baseColor_.g * tint.g, baseColor_.b * tint.b,
                                baseColor_.a * tint.a};
    }
}

}  // namespace engine
