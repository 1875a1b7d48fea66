/*
 * Keeps a body bouncing: OnEnable gives it its start velocity, Update samples the velocity, and a
 * collision hands the contact normal to Bounce, which mirrors that sample.
 */
#include "game/enemies/BallBouncer.h"

#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "game/enemies/EnemyMovement.h"

namespace game {

void BallBouncer::OnEnable() {
    rb = gameObject().GetComponent<engine::Rigidbody>();
    if (!rb) {
        engine::Log("BallBouncer on '" + name() + "': no rigid body, nothing bounces");
        return;
    }
    rb->SetVelocity(initialVelocity);
}

void BallBouncer::Update() {
    // Bounce works from this sample, not from the velocity the body has when the contact is
    // reported.
    if (rb) lastFrameVelocity = rb->velocity();
}

void BallBouncer::OnCollisionEnter(const engine::Collision& collision) {
    if (collision.contactCount() == 0) return;
    Bounce(collision.GetContact(0).normal);
}

void BallBouncer::Bounce(const engine::Vec3& collisionNormal) {
    if (!rb) return;
    rb->SetVelocity(
        EnemyMovement::BouncedVelocity(lastFrameVelocity, collisionNormal, minVelocity));
}

}  // namespace game
