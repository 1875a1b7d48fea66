#pragma once

#include "engine/physics/Collider.h"
#include "engine/math/Math.h"

namespace engine {

/// An oriented box: `size` (full edge lengths) around `center`, both in local units.
class BoxCollider final : public Collider {
public:
    BoxCollider() = default;
    explicit BoxCollider(const Vec3& size, const Vec3& center = Vec3::Zero());

    ColliderKind kind() const override { return ColliderKind::box; }

    const Vec3& center() const { return center_; }
    /// Non-finite values are refused with a log line.
    void SetCenter(const Vec3& center);
    const Vec3& size() const { return size_; }
    /// Non-finite or negative values are refused with a log line.
    void SetSize(const Vec3& size);

private:
    Vec3 center_ = Vec3::Zero();
    Vec3 size_ = Vec3::One();
};

}  // namespace engine
