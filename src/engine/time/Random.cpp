#include "engine/time/Random.h"

#include <cmath>

namespace engine {

std::mt19937& Random::Engine() {
    static std::mt19937 engine(5489u);
    return engine;
}

float Random::Range(float min, float max) {
    // 24 random bits over 2^24 gives every step of a float in [0, 1] with both ends reachable.
    constexpr std::uint32_t kSteps = 1u << 24;
    std::uniform_int_distribution<std::uint32_t> d(0, kSteps);
    float u = static_cast<float>(d(Engine())) / static_cast<float>(kSteps);
    float r = min + (max - min) * u;
    // Rounding may step past an end; keep the range closed but never wider.
    if (min <= max) return std::fmin(std::fmax(r, min), max);
    return std::fmin(std::fmax(r, max), min);
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(Engine());
}

Vec3 Random::insideUnitCircle() {
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (;;) {
        float x = d(Engine()), y = d(Engine());
        if (x * x + y * y <= 1.0f) return {x, y, 0};
    }
}

}  // namespace engine
