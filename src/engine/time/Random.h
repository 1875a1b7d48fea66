#pragma once

#include <cstdint>
#include <random>

#include "engine/math/Math.h"

namespace engine {

/// The game's one random source (a seedable Mersenne Twister). Main thread only.
class Random {
public:
    /// Restarts the sequence; the same seed gives the same game.
    static void InitState(std::uint32_t seed) { Engine().seed(seed); }
    /// Float in [min, max], both ends included.
    static float Range(float min, float max);
    /// Integer in [min, max), the upper end excluded; min when max <= min.
    static int Range(int min, int max);
    /// Uniform float in [0, 1].
    static float value() { return Range(0.0f, 1.0f); }
    /// Uniform point in the unit disc (x, y); z is 0.
    static Vec3 insideUnitCircle();

private:
    static std::mt19937& Engine();
};

}  // namespace engine
