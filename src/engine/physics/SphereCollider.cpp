/*
 * Checks a sphere's centre and radius before storing them, then reports the change through
 * GeometryChanged.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/physics/ColliderChecks.h"

namespace engine {

SphereCollider::SphereCollider(float radius, const Vec3& center) {
    constructing_ = true;
    // Going through the setters gives constructor arguments the same checks; a refused radius
    // leaves the default 0.5.
    SetRadius(radius);
    SetCenter(center);
    constructing_ = false;
}

void SphereCollider::SetCenter(const Vec3& center) {
    if (!detail::CheckFinite("SphereCollider", logSubject(), "center", center)) return;
    center_ = center;
    GeometryChanged();
}

void SphereCollider::SetRadius(float radius) {
    if (!detail::CheckLength("SphereCollider", logSubject(), "radius", radius)) return;
    radius_ = radius;
    GeometryChanged();
}

}  // namespace engine
