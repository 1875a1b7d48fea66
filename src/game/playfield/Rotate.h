#pragma once

#include "engine/scene/Component.h"
#include "engine/math/Math.h"

namespace game {

/// Spins its object about the world's vertical axis at 100 degrees per second.
class Rotate : public engine::Component {
public:
    /// World Euler angles; y grows every frame and is never wrapped.
    engine::Vec3 angle;

    void Start() override;
    void Update() override;
};

}  // namespace game
