/*
 * Holds a capsule's dimensions, axis and centre. Each setter checks its value, stores it and
 * reports the change; a refused value leaves the old one in place.
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/physics/ColliderChecks.h"

namespace engine {

CapsuleCollider::CapsuleCollider(float radius, float height, CapsuleDirection direction,
                                 const Vec3& center) {
    constructing_ = true;
    // The setters do not compare radius with height, so their order is free. A refused radius or
    // height stays at 0.5 or 2.
    SetRadius(radius);
    SetHeight(height);
    SetDirection(direction);
    SetCenter(center);
    constructing_ = false;
}

void CapsuleCollider::SetCenter(const Vec3& center) {
    if (!detail::CheckFinite("CapsuleCollider", logSubject(), "center", center)) return;
    center_ = center;
    GeometryChanged();
}

void CapsuleCollider::SetRadius(float radius) {
    if (!detail::CheckLength("CapsuleCollider", logSubject(), "radius", radius)) return;
    radius_ = radius;
    GeometryChanged();
}

void CapsuleCollider::SetHeight(float height) {
    if (!detail::CheckLength("CapsuleCollider", logSubject(), "height", height)) return;
    height_ = height;
    GeometryChanged();
}

void CapsuleCollider::SetDirection(CapsuleDirection direction) {
    // A cast can put any int into the enum, so the range is checked before storing.
    int d = static_cast<int>(direction);
    if (d < 0 || d > 2) {
        detail::RefuseDirection(logSubject(), d);
        return;
    }
    direction_ = direction;
    GeometryChanged();
}

}  // namespace engine
