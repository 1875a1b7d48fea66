#pragma once

#include "engine/fx/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace game {

/// Holds the particle system on its object while the loss's hit-stop lasts (LossMoment), and
/// lets it run otherwise. Put it before the ParticleSystem, so it sets the clock before the
/// system steps in the same frame. Main thread.
class HitStopClock : public engine::Component {
public:
    void Awake() override;
    void OnEnable() override { Apply(); }
    void Update() override { Apply(); }

private:
    void Apply();

    engine::Ref<engine::ParticleSystem> particles_;
};

}  // namespace game
