#pragma once

#include <cstdint>

#include "engine/physics/RuntimeSlot.h"
#include "engine/scene/Component.h"
#include "engine/math/Math.h"

namespace engine {

namespace detail {
class PhysicsBackend;
struct BodyState;
}  // namespace detail

/// How AddForce applies its vector.
enum class ForceMode {
    force,           ///< newtons: the body gains force × step ÷ mass over the next fixed step
    acceleration,    ///< units/s²: gains acceleration × step, mass ignored
    impulse,         ///< gains impulse ÷ mass at once
    velocityChange,  ///< gains the vector at once, mass ignored
};

/// Axes a body may not move along or turn about (world axes). Combine with |.
enum class RigidbodyConstraints : std::uint32_t {
    none = 0,
    freezePositionX = 1u << 1,
    freezePositionY = 1u << 2,
    freezePositionZ = 1u << 3,
    freezeRotationX = 1u << 4,
    freezeRotationY = 1u << 5,
    freezeRotationZ = 1u << 6,
    freezePosition = freezePositionX | freezePositionY | freezePositionZ,
    freezeRotation = freezeRotationX | freezeRotationY | freezeRotationZ,
    freezeAll = freezePosition | freezeRotation,
};

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) |
                                             static_cast<std::uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) &
                                             static_cast<std::uint32_t>(b));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints flags) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flags)) != 0;
}

/// Makes its object a rigid body built from the colliders on the same object.
///
/// Dynamic (the default): moved by the simulation, with gravity (0, -9.81, 0) unless
/// useGravity is off; its pose is written to the transform after every fixed step, and game
/// code that moves the transform teleports it (its velocity is kept).
/// Kinematic: moved only by game code through its transform (teleported at the next fixed
/// step); it pushes dynamic bodies and reports contacts with static colliders and dynamic
/// bodies. Two kinematic bodies never collide with each other (triggers excepted).
///
/// Joins the current PhysicsWorld when enabled on an active object and leaves it when disabled,
/// deactivated or removed, which ends its contacts. A dynamic body switched off keeps its
/// linear and angular velocity (readable meanwhile) and moves on with them when it joins
/// again, from the pose its transform has then. Non-finite values are refused with a log
/// line and leave the body as it was. Main thread only.
class Rigidbody final : public Component {
public:
    Rigidbody() = default;
    /// A copy (Instantiate) starts unregistered with the original's current velocities.
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;
    bool WantsUpdate() const override { return false; }

    /// Kilograms; finite and above zero. 1 by default.
    float mass() const { return mass_; }
    void SetMass(float mass);
    /// Linear drag per second: each fixed step the velocity is divided by 1 + drag × step.
    float drag() const { return drag_; }
    void SetDrag(float drag);
    /// The same for turning; 0.05 by default.
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);

    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool use);

    bool isKinematic() const { return isKinematic_; }
    /// Switching the kind restarts the body's contacts; becoming kinematic stops it.
    void SetIsKinematic(bool kinematic);

    RigidbodyConstraints constraints() const { return constraints_; }
    /// Frozen axes keep their position or angle; their velocity components read as zero.
    void SetConstraints(RigidbodyConstraints constraints);

    /// Units per second, in world space. A kinematic body reads zero.
    /// Inside OnCollisionEnter, a body whose contact began in this step reads the velocity it
    /// came in with (before the step's collision response), until game code changes its
    /// velocity; so mirroring what it reads about a contact normal gives a proper bounce. At
    /// all other times it reads the current velocity.
    Vec3 velocity() const;
    /// Sets the velocity directly (frozen axes stay zero). Ignored by kinematic bodies.
    void SetVelocity(const Vec3& velocity);
    /// Degrees per second about each world axis.
    Vec3 angularVelocity() const;
    void SetAngularVelocity(const Vec3& degreesPerSecond);

    /// Adds a force, acceleration, impulse or velocity change (see ForceMode). Ignored by
    /// kinematic bodies and by bodies that are not simulated.
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::force);

    /// Part of a physics world right now.
    bool isSimulated() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class detail::PhysicsBackend;

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::none;
    // While the body is not simulated: its velocity, which it takes into the world when it
    // joins (again). Stale while it is simulated (the Bullet body holds the live one).
    Vec3 velocity_{};
    Vec3 angularVelocity_{};  // degrees per second, likewise
    detail::RuntimeSlot<detail::BodyState> state_;
};

}  // namespace engine
