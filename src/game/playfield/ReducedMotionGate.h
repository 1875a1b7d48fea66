#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace game {

/// Holds a decoration's ambient motion (a Rotate or an Oscillator on the same object) still
/// while the player's reduced-motion setting is on, and lets it move again once it is off.
/// The motion component's own rule is untouched: the gate only switches it off and on. A held
/// object goes back to the pose it had before its first frame, the rest an Oscillator's wave
/// is centred on. The setting is read every frame, so a change on the pause screen shows at
/// once. Cost: one store read per frame. Main thread only.
class ReducedMotionGate : public engine::Component {
public:
    /// The motion component to hold; the scene sets it.
    engine::Ref<engine::Component> motion;

    void Start() override;
    void Update() override;

private:
    void Apply(bool reduced);

    engine::Vec3 restPosition_;
    engine::Vec3 restScale_{1, 1, 1};
    bool reduced_ = false;
};

}  // namespace game
