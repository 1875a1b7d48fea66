#pragma once

#include "engine/anim/Animator.h"
#include "engine/fx/UiParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace game {

/// Bursts a star's sparkles the moment its "done" animation starts, that is when the star of
/// a beaten enemy lights up (also when it lights up again). Put it after the star's Animator,
/// which takes the trigger in its own Update. Cost: one state check per frame. Main thread.
class StarSparkle : public engine::Component {
public:
    engine::Ref<engine::Animator> star;
    engine::Ref<engine::UiParticleSystem> sparkles;
    int count = 14;

    void Update() override;

private:
    bool wasDone_ = false;
    float lastTime_ = 0;
};

}  // namespace game
