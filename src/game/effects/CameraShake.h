#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace game {

/// Shakes its object for a moment: a jitter of its local position about where it stood, dying
/// away, and then back exactly there. Put it on a virtual camera, which the main camera
/// follows. Leaves the object alone while no shake runs. Main thread.
class CameraShake : public engine::Component {
public:
    /// Shakes for `seconds` with an amplitude of `amplitude` units at first, fading to none;
    /// nothing when the player asked for reduced motion. A new shake starts over from the rest
    /// position of the one running.
    void Shake(float seconds, float amplitude);
    bool shaking() const { return left_ > 0; }

    void Update() override;
    void OnDisable() override;

private:
    void Stop();

    engine::Vec3 rest_;
    float total_ = 0;
    float left_ = 0;
    float amplitude_ = 0;
};

}  // namespace game
