#pragma once

#include "engine/physics/Collider.h"
#include "engine/math/Math.h"

namespace engine {

/// The local axis along which a capsule extends.
enum class CapsuleDirection { x = 0, y = 1, z = 2 };

/// A capsule around `center`: total length `height` (caps included) along `direction`, and
/// `radius`, in local units. In the world the length follows the scale along the direction and
/// the radius the larger of the two other scale factors; a height below twice the radius gives
/// a sphere.
class CapsuleCollider final : public Collider {
public:
    CapsuleCollider() = default;
    CapsuleCollider(float radius, float height, CapsuleDirection direction = CapsuleDirection::y,
                    const Vec3& center = Vec3::Zero());

    ColliderKind kind() const override { return ColliderKind::capsule; }

    const Vec3& center() const { return center_; }
    void SetCenter(const Vec3& center);
    float radius() const { return radius_; }
    /// Non-finite or negative values are refused with a log line.
    void SetRadius(float radius);
    float height() const { return height_; }
    /// Non-finite or negative values are refused with a log line.
    void SetHeight(float height);
    CapsuleDirection direction() const { return direction_; }
    void SetDirection(CapsuleDirection direction);

private:
    Vec3 center_ = Vec3::Zero();
    float radius_ = 0.5f;
    float height_ = 2.0f;
    CapsuleDirection direction_ = CapsuleDirection::y;
};

}  // namespace engine
