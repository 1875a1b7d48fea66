#pragma once

#include "engine/physics/Collider.h"
#include "engine/math/Math.h"

namespace engine {

/// A sphere of `radius` around `center`, in local units. The world radius follows the largest
/// of the three world scale factors.
class SphereCollider final : public Collider {
public:
    SphereCollider() = default;
    explicit SphereCollider(float radius, const Vec3& center = Vec3::Zero());

    ColliderKind kind() const override { return ColliderKind::sphere; }

    const Vec3& center() const { return center_; }
    void SetCenter(const Vec3& center);
    float radius() const { return radius_; }
    /// Non-finite or negative values are refused with a log line.
    void SetRadius(float radius);

private:
    Vec3 center_ = Vec3::Zero();
    float radius_ = 0.5f;
};

}  // namespace engine
