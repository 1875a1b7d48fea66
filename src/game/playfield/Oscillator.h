#pragma once

#include "engine/scene/Component.h"
#include "engine/math/Math.h"

namespace game {

/// Moves its object along a direction and/or pulses its scale on a sine wave whose phase
/// comes from the game clock, so oscillators with the same period move together.
class Oscillator : public engine::Component {
public:
    float m_Amplitude = 1;
    float m_Period = 1;  // seconds; must be positive
    engine::Vec3 m_Direction{0, 1, 0};
    engine::Vec3 m_StartPosition;
    engine::Vec3 m_StartScale;
    bool position = false;
    bool scale = false;
    engine::Vec3 pos;

    void Start() override;
    void Update() override;
};

}  // namespace game
