/*
 * Connects collider components to the physics backend and holds the value checks their setters
 * share. Enabling a collider hands it to the current world's backend; from then on a non-null
 * state_ marks it as simulated and leads back to that backend. Changes are stored in the component
 * first and passed on only while that state exists.
 */
#include "engine/physics/Collider.h"

#include <cmath>

#include "engine/log/Log.h"
#include "engine/physics/ColliderChecks.h"
#include "engine/physics/PhysicsBackend.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"

namespace engine {

const char* ColliderKindName(ColliderKind kind) {
    switch (kind) {
        case ColliderKind::box:
            return "box";
        case ColliderKind::sphere:
            return "sphere";
        case ColliderKind::capsule:
            return "capsule";
        case ColliderKind::mesh:
            return "mesh";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "unknown";
}

Collider::~Collider() {
    // Takes out a collider that is still simulated when destroyed, so the backend is told while
    // this base part still exists.
    if (detail::ColliderState* s = state_.get()) s->backend->RemoveCollider(*this);
}

void Collider::OnEnable() {
    // Templates stay out of physics.
    if (gameObject().isTemplate()) return;
    if (PhysicsWorld* world = PhysicsWorld::current()) {
        world->backend().AddCollider(*this);
    } else {
        // The collider stays enabled but unsimulated; nothing here tries again until the next
        // OnEnable.
        detail::LogNoWorld("a collider was enabled");
    }
}

void Collider::OnDisable() {
    if (detail::ColliderState* s = state_.get()) s->backend->RemoveCollider(*this);
}

void Collider::SetIsTrigger(bool trigger) {
    // An unchanged flag does not reach the backend.
    if (isTrigger_ == trigger) return;
    isTrigger_ = trigger;
    if (detail::ColliderState* s = state_.get()) s->backend->ColliderTriggerChanged(*this);
}

void Collider::SetSharedMaterial(PhysicMaterialPtr material) {
    material_ = std::move(material);
    // Unlike the trigger flag, setting the same material again still notifies the backend.
    if (detail::ColliderState* s = state_.get()) s->backend->ColliderMaterialChanged(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    const detail::ColliderState* s = state_.get();
    return s != nullptr ? s->backend->AttachedBody(*this) : nullptr;
}

bool Collider::isSimulated() const {
    return state_.get() != nullptr;
}

void Collider::GeometryChanged() {
    // Without a state the new size simply stays in the subclass's field.
    if (detail::ColliderState* s = state_.get()) s->backend->ColliderGeometryChanged(*this);
}

namespace detail {

namespace {
std::string Who(const char* type, const Collider* attached) {
    // Constructors run before the component has an object (and a name).
    return attached != nullptr ? std::string(type) + " on '" + attached->name() + "'"
                               : std::string(type);
}
}  // namespace

bool CheckFinite(const char* type, const Collider* attached, const char* what, const Vec3& v) {
    // The bound is inclusive and applies to each component's magnitude, so negative centres pass.
    // Sizes also go through CheckLength, which refuses negatives.
    if (v.IsFinite() && std::fabs(v.x) <= kMaxColliderValue &&
        std::fabs(v.y) <= kMaxColliderValue && std::fabs(v.z) <= kMaxColliderValue)
        return true;
    Log("physics: " + Who(type, attached) + ": " + what + " " + FormatVec3(v) +
        " refused: not finite or too large");
    return false;
}

bool CheckLength(const char* type, const Collider* attached, const char* what, float v) {
    // Zero is accepted; NaN and infinity fail the first test.
    if (std::isfinite(v) && v >= 0 && v <= kMaxColliderValue) return true;
    Log("physics: " + Who(type, attached) + ": " + what + " " + std::to_string(v) +
        " refused: must be finite, not negative and not huge");
    return false;
}

void RefuseDirection(const Collider* attached, int direction) {
    Log("physics: " + Who("CapsuleCollider", attached) + ": direction " +
        std::to_string(direction) + " refused: must be x, y or z");
}

}  // namespace detail
}  // namespace engine
