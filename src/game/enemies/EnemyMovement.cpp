#include "game/enemies/EnemyMovement.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Random.h"
#include "engine/time/Time.h"
#include "game/core/EventManager.h"
#include "game/playfield/InputController.h"

namespace game {

engine::Vec3 EnemyMovement::BouncedVelocity(const engine::Vec3& incoming, const engine::Vec3& n,
                                            float floor) {
    const float speed = incoming.Length();
    if (speed <= kRestSpeed) return {};
    const engine::Vec3 d = incoming / speed;
    const float nl = n.Length();
    const engine::Vec3 unit = nl > 0 ? n / nl : engine::Vec3{};
    const engine::Vec3 r = d - unit * (2.0f * engine::Dot(d, unit));
    return r * std::max(speed, floor);
}

engine::Rigidbody* EnemyMovement::Body() {
    if (!_rb) _rb = gameObject().GetComponent<engine::Rigidbody>();
    return _rb.get();
}

void EnemyMovement::OnEnable() {
    // Switched back on (a continue after a death), the body moves on at the velocity it had.
    EventManager::ResetEnemyEvent.Subscribe<&EnemyMovement::SetPosition>(this);
}

void EnemyMovement::OnDisable() {
    EventManager::ResetEnemyEvent.Unsubscribe<&EnemyMovement::SetPosition>(this);
}

void EnemyMovement::Start() {
    _rb = gameObject().GetComponent<engine::Rigidbody>();
    // The first physics step runs before Start in a frame, so the launched enemy has already
    // left its marker by now: Init took the marker's position.
    if (!firstPosRecorded_) {
        firstPos = transform().position();
        firstPosRecorded_ = true;
    }
}

void EnemyMovement::Init(const engine::Vec3& dir, float maxSpeed_) {
    engine::Rigidbody* rb = Body();
    if (!firstPosRecorded_) {
        firstPos = transform().position();
        firstPosRecorded_ = true;
    }
    _velocity = dir;
    maxSpeed = maxSpeed_;
    const float length = dir.Length();
    const float speed = std::max(length, maxSpeed_);
    // Normalised as in a bounce: a direction no longer than kRestSpeed counts as none.
    _velocity = length > kRestSpeed ? _velocity / length * speed : engine::Vec3{};
    if (rb == nullptr) {
        engine::Log("EnemyMovement on '" + name() + "': no rigid body, the enemy is not launched");
        return;
    }
    if (_velocity != engine::Vec3{}) rb->AddForce(_velocity, engine::ForceMode::force);
}

void EnemyMovement::OnCollisionEnter(const engine::Collision& collision) {
    engine::Rigidbody* rb = Body();
    if (rb == nullptr || collision.contactCount() == 0) return;
    lastFrameVelocity = rb->velocity();
    const int index = engine::Random::Range(0, collision.contactCount());
    Bounce(collision.GetContact(index).normal);
}

void EnemyMovement::Bounce(const engine::Vec3& collisionNormal) {
    engine::Rigidbody* rb = Body();
    if (rb == nullptr) return;
    rb->SetVelocity(BouncedVelocity(lastFrameVelocity, collisionNormal, maxSpeed));
}

void EnemyMovement::Update() {
    transform().Rotate(engine::Vec3{0, kSpinDegreesPerSecond * engine::Time::deltaTime(), 0},
                       engine::Space::self);
}

void EnemyMovement::StopEnemy() {
    stoppedVelocity = _velocity;
    if (engine::Rigidbody* rb = Body()) rb->SetIsKinematic(true);
}

void EnemyMovement::SetPosition() {
    engine::Transform& t = transform();
    if (t.childCount() > 1) t.GetChild(1).gameObject().SetActive(false);
    t.SetPosition(firstPos);
    if (engine::Rigidbody* rb = Body()) {
        rb->SetIsKinematic(false);
        rb->AddForce(stoppedVelocity, engine::ForceMode::velocityChange);
    }
    // Given back once: a second reset without a new stop must not speed the enemy up again.
    stoppedVelocity = {};
    if (InputController::ins != nullptr) InputController::ins->canClick = true;
    engine::Log("calisti");
}

}  // namespace game
