#pragma once

#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/math/Math.h"
#include "engine/scene/Ref.h"

namespace game {

/// A stand-alone bouncing body: every enable sets its velocity to `initialVelocity`; each
/// contact mirrors the velocity sampled in the last frame about the first contact's normal,
/// never slower than `minVelocity` afterwards (the rule of EnemyMovement::BouncedVelocity).
///
/// Main thread only; driven by the engine (OnEnable, Update, OnCollisionEnter). Cost: one
/// velocity read per frame.
class BallBouncer : public engine::Component {
public:
    /// Velocity given to the body whenever the component is enabled, units/s.
    engine::Vec3 initialVelocity;
    /// Lowest speed after a bounce, units/s.
    float minVelocity = 10;
    /// The body's velocity sampled each frame, units/s.
    engine::Vec3 lastFrameVelocity;
    /// The object's own rigid body, fetched on every enable.
    engine::Ref<engine::Rigidbody> rb;

    /// Sets the body's velocity to lastFrameVelocity bounced about `collisionNormal`.
    void Bounce(const engine::Vec3& collisionNormal);

    void OnEnable() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
};

}  // namespace game
