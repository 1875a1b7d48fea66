#pragma once

#include "engine/fx/ParticlePool.h"
#include "engine/image/Image.h"
#include "engine/ui/Graphic.h"

namespace engine {

/// Particles on the UI: a ParticlePool drawn as quads of the overlay around the centre of its
/// rectangle (positions and sizes in canvas reference units, scaled with the node), each
/// particle in its own colour over life times `color`, with `sprite` when set (else a solid
/// square). Solid or same-sprite quads join the overlay's batches, so a burst adds no draw
/// call of its own. Drawn where its object stands in the UI tree. Game time × `timeScale`.
/// Takes no pointer hits. Cost: O(capacity) per Update and per overlay build while particles
/// live. Main thread.
class UiParticleSystem final : public ui::Graphic {
public:
    UiParticleSystem() { raycastTarget = false; }
    explicit UiParticleSystem(ParticleSettings settings_) : settings(std::move(settings_)) {
        raycastTarget = false;
    }
    /// Copies the settings, not the live particles.
    UiParticleSystem(const UiParticleSystem& o);

    /// Read at Awake; the capacity is fixed from then on.
    ParticleSettings settings;
    ImagePtr sprite;
    /// Emitted at the first step after each OnEnable in which time passes (0: none).
    int burstOnEnable = 0;
    float timeScale = 1;

    /// Emits `count` particles at the rectangle's centre (fewer when the pool is full); returns
    /// how many. Nothing before Awake.
    int Emit(int count);
    void Clear();
    int liveCount() const { return pool_.liveCount(); }
    const ParticlePool& pool() const { return pool_; }

    bool WantsUpdate() const override { return true; }
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Populate(const ui::UiDrawContext& ctx, const ui::UiNode& node, UiDrawList& out) override;

private:
    ParticlePool pool_;
    bool awake_ = false;
    bool pendingBurst_ = false;
};

}  // namespace engine
