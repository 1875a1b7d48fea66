#pragma once

#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/math/Math.h"
#include "engine/scene/Ref.h"

namespace game {

/// The bouncing enemy: a non-kinematic rigid body that slides over the field, mirrors its
/// velocity about the contact normal on every collision (never slower than `maxSpeed`
/// afterwards), spins about its own up axis at 1000°/s, and goes back to where it started on
/// EventManager::ResetEnemyEvent while it is enabled.
///
/// Main thread only; driven by the engine (OnEnable/OnDisable, Start, Update,
/// OnCollisionEnter). Cost: one transform rotation per frame, a few vector operations per
/// contact.
class EnemyMovement : public engine::Component {
public:
    /// The enemy's own rigid body (fetched in Start, or by Init when Init comes first).
    engine::Ref<engine::Rigidbody> _rb;
    /// Launch velocity computed by Init, units/s.
    engine::Vec3 _velocity;
    /// Launch velocity saved by StopEnemy and given back once by SetPosition, units/s.
    engine::Vec3 stoppedVelocity;
    /// World position recorded by Init, or before the first frame when Init was not called:
    /// the reset point.
    engine::Vec3 firstPos;
    /// Lowest speed after a bounce, units/s (a floor, not a cap).
    float maxSpeed = 0;
    /// The body's velocity read when the last collision was reported, units/s.
    engine::Vec3 lastFrameVelocity;

    /// Spin about the own up axis, degrees per second (negative sense).
    static constexpr float kSpinDegreesPerSecond = -1000.0f;
    /// Velocities no longer than this count as rest when normalised.
    static constexpr float kRestSpeed = 0.00001f;

    /// The bounce rule shared with BallBouncer: `incoming` mirrored about the unit normal `n`,
    /// at the larger of its own speed and `floor`. A body at rest (speed ≤ kRestSpeed) stays at
    /// rest. A normal that is not unit length is normalised first; a zero normal leaves the
    /// direction as it was.
    static engine::Vec3 BouncedVelocity(const engine::Vec3& incoming, const engine::Vec3& n,
                                        float floor);

    /// Records the placed position as `firstPos` (before any physics step moves the enemy), then
    /// launches it: `_velocity` = `dir` rescaled to max(|dir|, maxSpeed_), applied to
    /// the body as a continuous force over the next fixed step (the body gains
    /// `_velocity` × step ÷ mass). A zero `dir` gives a zero `_velocity` and no force.
    void Init(const engine::Vec3& dir, float maxSpeed_);
    /// Reset: hides the hit marker (child 1), moves the enemy to `firstPos`, clears the
    /// kinematic flag, adds `stoppedVelocity` as a velocity change (then forgets it), lets the
    /// player touch again and logs "calisti".
    void SetPosition();
    /// Freezes the body (kinematic) and saves the launch velocity for the next SetPosition.
    void StopEnemy();
    /// Sets the body's velocity to lastFrameVelocity bounced about `collisionNormal`.
    void Bounce(const engine::Vec3& collisionNormal);

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

private:
    engine::Rigidbody* Body();
    bool firstPosRecorded_ = false;
};

}  // namespace game
