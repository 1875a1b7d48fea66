#pragma once

#include "engine/math/Math.h"

namespace engine {

/// A half-line in world space: `origin` and a unit-length `direction`.
struct Ray {
    Vec3 origin;
    Vec3 direction{0, 0, 1};

    /// The point `distance` world units along the ray.
    constexpr Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
