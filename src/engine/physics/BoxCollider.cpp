/*
 * Holds a box's size and centre, accepting a new value only if it passes the shared checks and
 * then reporting the change through GeometryChanged.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/physics/ColliderChecks.h"

namespace engine {

BoxCollider::BoxCollider(const Vec3& size, const Vec3& center) {
    // Makes logSubject() return null, so a refusal here does not ask for an object's name. A
    // refused argument leaves the member's default.
    constructing_ = true;
    SetSize(size);
    SetCenter(center);
    constructing_ = false;
}

void BoxCollider::SetCenter(const Vec3& center) {
    if (!detail::CheckFinite("BoxCollider", logSubject(), "center", center)) return;
    center_ = center;
    GeometryChanged();
}

void BoxCollider::SetSize(const Vec3& size) {
    if (!detail::CheckFinite("BoxCollider", logSubject(), "size", size) ||
        !detail::CheckLength("BoxCollider", logSubject(), "size x", size.x) ||
        !detail::CheckLength("BoxCollider", logSubject(), "size y", size.y) ||
        !detail::CheckLength("BoxCollider", logSubject(), "size z", size.z))
        return;
    size_ = size;
    GeometryChanged();
}

}  // namespace engine
