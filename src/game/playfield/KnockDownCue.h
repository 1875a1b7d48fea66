#pragma once

#include "engine/render/MeshRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace game {

/// The flash where an enemy knocked a popped cube down: a flat ring over the cell that widens
/// and fades, then removes its object. Decoration only; it counts nothing. With reduced motion
/// it fades without widening.
class KnockDownCue : public engine::Component {
public:
    float duration = 0.5f;                     // seconds of game time
    float startWidth = 0.9f, endWidth = 2.2f;  // outer diameter, in cells
    float startAlpha = 0.9f;

    void Awake() override;
    void Update() override;

    /// Share of the cue's time that has passed, 0 to 1.
    float progress() const { return duration > 0 ? age_ / duration : 1.0f; }

private:
    void Show(float t);

    engine::Ref<engine::MeshRenderer> renderer_;
    float age_ = 0;
    float thickness_ = 1;
    bool still_ = false;
};

}  // namespace game
