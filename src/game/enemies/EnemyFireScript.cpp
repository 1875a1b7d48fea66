/*
 * Fires salvos in an endless chain: Start launches one routine, which shoots, pauses, turns the
 * enemy, waits fireTime and launches its own successor. The projectiles read the enemy's axes at
 * the moment of firing, so each turn shifts the next salvo.
 */
#include "game/enemies/EnemyFireScript.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"

namespace game {
namespace {

constexpr float kPauseAfterSalvo = 0.5f;  // seconds
constexpr float kTurnPerSalvo = 30.0f;    // degrees about the own up axis

}  // namespace

void EnemyFireScript::Init(const engine::Vec3& /*pos*/, float time) {
    fireTime = time;
}

void EnemyFireScript::Start() {
    StartRoutine(waitAndShoot());
}

void EnemyFireScript::FireSalvo() {
    const engine::Transform& self = transform();
    const engine::Vec3 forward = self.forward();
    const engine::Vec3 right = self.right();
    // A frame time of 0.02 s and an ammoSpeed of 500 give 10 units per second.
    const float speed = ammoSpeed * engine::Time::deltaTime();
    const engine::Ref<engine::Transform>* points[4] = {&spawnPoint1, &spawnPoint2, &spawnPoint3,
                                                       &spawnPoint4};
    // Paired by index with the spawn points above: spawnPoint3 fires to the right, for example.
    const engine::Vec3 directions[4] = {forward, -forward, right, -right};
    for (int k = 0; k < 4; ++k) {
        // A missing template part is a scene fault: the Ref throws and the engine logs it.
        engine::GameObject& clone = engine::Instantiate(
            projectile->gameObject(), (*points[k])->position(), engine::Quat::Identity(), nullptr);
        if (auto* body = clone.GetComponent<engine::Rigidbody>())
            body->SetVelocity(directions[k] * speed);
    }
}

engine::Routine EnemyFireScript::waitAndShoot() {
    FireSalvo();
    co_await engine::WaitSeconds{kPauseAfterSalvo};
    // The four directions lie 90 degrees apart, so the pattern repeats after three turns.
    transform().Rotate(engine::Vec3::Up(), kTurnPerSalvo, engine::Space::self);
    co_await engine::WaitSeconds{fireTime};
    StartRoutine(waitAndShoot());
}

}  // namespace game
