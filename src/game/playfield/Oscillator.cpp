/*
 * Computes each pose afresh from the one taken in Start, so rounding errors do not add up over
 * time.
 */
#include "game/playfield/Oscillator.h"

#include <cmath>

#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace game {

void Oscillator::Start() {
    m_StartPosition = transform().position();
    m_StartScale = transform().localScale();
}

void Oscillator::Update() {
    const float t = static_cast<float>(engine::Time::time());
    // With m_Period 2, a time of 0.5 gives the peak, s = 1.
    const float s = std::sin(t * 6.2831855f / m_Period);
    if (position) {
        pos = m_StartPosition + m_Direction * m_Amplitude * s;
        transform().SetPosition(pos);
    }
    if (scale) {
        pos = m_StartScale + engine::Vec3::One() * m_Amplitude * s;
        transform().SetLocalScale(pos);
    }
}

}  // namespace game
