/*
 * Checks a body's settings, velocities and forces, stores them and passes them on to the physics
 * backend. The methods branch on state_, which is null while the body is in no world: with it set,
 * the backend is told or asked; without it, the cached fields hold the values until the body
 * joins. Enabling adds the body to the current world and disabling takes it out. Bad numbers are
 * logged and dropped before a field changes.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>
#include <string>

#include "engine/log/Log.h"
#include "engine/physics/PhysicsBackend.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"

namespace engine {

namespace {

constexpr float kMaxMass = 1.0e9f;
constexpr float kMaxSpeed = 1.0e5f;  // units (or degrees) per second
constexpr float kMaxForce = 1.0e12f;

// The limit holds for each component, not for the length: {1e5, 1e5, 1e5} passes as a speed
// although it is about 1.7e5 long.
bool Usable(const Vec3& v, float limit) {
    return v.IsFinite() && std::fabs(v.x) <= limit && std::fabs(v.y) <= limit &&
           std::fabs(v.z) <= limit;
}

// Zeroes the components whose axis is frozen; rotation selects which set of flags counts. With
// freezePositionY set, {3, 5, 0} becomes {3, 0, 0} as a velocity but passes unchanged as an
// angular velocity.
Vec3 Mask(const Vec3& v, RigidbodyConstraints c, bool rotation) {
    using C = RigidbodyConstraints;
    return {HasAny(c, rotation ? C::freezeRotationX : C::freezePositionX) ? 0.f : v.x,
            HasAny(c, rotation ? C::freezeRotationY : C::freezePositionY) ? 0.f : v.y,
            HasAny(c, rotation ? C::freezeRotationZ : C::freezePositionZ) ? 0.f : v.z};
}

}  // namespace

// The velocities are read through the getters because the cached fields are stale while the
// original is simulated. state_ is left out of the list, so the copy starts with a null one. A new
// field must be added here, or copies get its default.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Component(other),
      mass_(other.mass_),
      drag_(other.drag_),
      angularDrag_(other.angularDrag_),
      useGravity_(other.useGravity_),
      isKinematic_(other.isKinematic_),
      constraints_(other.constraints_),
      velocity_(other.velocity()),
      angularVelocity_(other.angularVelocity()) {}

Rigidbody::~Rigidbody() {
    if (detail::BodyState* s = state_.get()) s->backend->DetachBodyNow(*this);
}

void Rigidbody::OnEnable() {
    // A template object is not put into the world, and this is not logged.
    if (gameObject().isTemplate()) return;
    if (PhysicsWorld* world = PhysicsWorld::current()) {
        world->backend().AddBody(*this);
    } else {
        detail::LogNoWorld("a Rigidbody was enabled");
    }
}

void Rigidbody::OnDisable() {
    if (detail::BodyState* s = state_.get()) s->backend->RemoveBody(*this);
}

void Rigidbody::SetMass(float mass) {
    if (!std::isfinite(mass) || mass <= 0 || mass > kMaxMass) {
        Log("physics: Rigidbody on '" + name() + "': mass " + std::to_string(mass) +
            " refused: must be finite and above zero");
        return;
    }
    mass_ = mass;
    if (detail::BodyState* s = state_.get()) s->backend->BodyPropertiesChanged(*this);
}

void Rigidbody::SetDrag(float drag) {
    if (!std::isfinite(drag) || drag < 0) {
        Log("physics: Rigidbody on '" + name() + "': drag " + std::to_string(drag) +
            " refused: must be finite and not negative");
        return;
    }
    drag_ = drag;
    if (detail::BodyState* s = state_.get()) s->backend->BodyPropertiesChanged(*this);
}

void Rigidbody::SetAngularDrag(float drag) {
    if (!std::isfinite(drag) || drag < 0) {
        Log("physics: Rigidbody on '" + name() + "': angular drag " + std::to_string(drag) +
            " refused: must be finite and not negative");
        return;
    }
    angularDrag_ = drag;
    if (detail::BodyState* s = state_.get()) s->backend->BodyPropertiesChanged(*this);
}

void Rigidbody::SetUseGravity(bool use) {
    if (useGravity_ == use) return;
    useGravity_ = use;
    if (detail::BodyState* s = state_.get()) s->backend->BodyPropertiesChanged(*this);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (isKinematic_ == kinematic) return;
    isKinematic_ = kinematic;
    if (kinematic) {
        // Clears the cached velocities, so that a later switch back to dynamic outside a world
        // starts from rest and not from an old speed.
        velocity_ = {};
        angularVelocity_ = {};
    }
    if (detail::BodyState* s = state_.get()) s->backend->BodyKindChanged(*this);
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
    // Bits outside freezeAll, such as bit 0, are dropped.
    constraints_ = constraints & RigidbodyConstraints::freezeAll;
    velocity_ = Mask(velocity_, constraints_, false);
    angularVelocity_ = Mask(angularVelocity_, constraints_, true);
    if (detail::BodyState* s = state_.get()) s->backend->BodyPropertiesChanged(*this);
}

Vec3 Rigidbody::velocity() const {
    if (const detail::BodyState* s = state_.get()) return s->backend->BodyVelocity(*this);
    return isKinematic_ ? Vec3{} : velocity_;
}

void Rigidbody::SetVelocity(const Vec3& velocity) {
    if (!Usable(velocity, kMaxSpeed)) {
        Log("physics: Rigidbody on '" + name() + "': velocity " + detail::FormatVec3(velocity) +
            " refused: not finite or too large");
        return;
    }
    // The range check comes first, so a bad value is logged even for a kinematic body; a good one
    // is dropped silently.
    if (isKinematic_) return;
    velocity_ = Mask(velocity, constraints_, false);
    if (detail::BodyState* s = state_.get()) s->backend->SetBodyVelocity(*this, velocity_);
}

Vec3 Rigidbody::angularVelocity() const {
    if (const detail::BodyState* s = state_.get()) return s->backend->BodyAngularVelocity(*this);
    return isKinematic_ ? Vec3{} : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vec3& degreesPerSecond) {
    if (!Usable(degreesPerSecond, kMaxSpeed)) {
        Log("physics: Rigidbody on '" + name() + "': angular velocity " +
            detail::FormatVec3(degreesPerSecond) + " refused: not finite or too large");
        return;
    }
    if (isKinematic_) return;
    angularVelocity_ = Mask(degreesPerSecond, constraints_, true);
    if (detail::BodyState* s = state_.get())
        s->backend->SetBodyAngularVelocity(*this, angularVelocity_);
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
    if (!Usable(force, kMaxForce)) {
        Log("physics: Rigidbody on '" + name() + "': AddForce " + detail::FormatVec3(force) +
            " refused: not finite or too large");
        return;
    }
    if (isKinematic_) return;
    detail::BodyState* s = state_.get();
    // Without a body the force is lost, not saved for later. It is reported only when there is no
    // world at all, not when the body is merely disabled.
    if (s == nullptr) {
        if (PhysicsWorld::current() == nullptr) detail::LogNoWorld("AddForce was called");
        return;
    }
    s->backend->AddBodyForce(*this, force, mode);
}

bool Rigidbody::isSimulated() const {
    return state_.get() != nullptr;
}

}  // namespace engine
