#pragma once
// Engine-internal helpers shared by the collider setters.

#include "engine/physics/Collider.h"
#include "engine/math/Math.h"

namespace engine::detail {

/// Largest size or centre coordinate a collider accepts, in local units.
constexpr float kMaxColliderValue = 1.0e5f;

/// Logs and returns false when `v` is not finite or too large. `attached` names the object in
/// the message; constructors pass nullptr (the component has no object yet).
bool CheckFinite(const char* type, const Collider* attached, const char* what, const Vec3& v);
/// Logs and returns false when `v` is not finite, negative or too large.
bool CheckLength(const char* type, const Collider* attached, const char* what, float v);
/// Logs a capsule direction that is not x, y or z.
void RefuseDirection(const Collider* attached, int direction);

}  // namespace engine::detail
