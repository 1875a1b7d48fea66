/*
 * Ends a projectile's life either by age or by its first contact, whichever comes first.
 */
#include "game/enemies/EnemyAmmoScript.h"

#include "engine/physics/Collision.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"

namespace game {

void EnemyAmmoScript::Start() {
    gameObject().name = "Ammo";
}

void EnemyAmmoScript::Update() {
    currentTime += engine::Time::deltaTime();
    // Both endings can fall in one frame, so each checks that the object is not queued already.
    if (currentTime >= lifeSpan && !gameObject().destroyQueued()) engine::Destroy(gameObject());
}

void EnemyAmmoScript::OnCollisionEnter(const engine::Collision& /*collision*/) {
    if (!gameObject().destroyQueued()) engine::Destroy(gameObject());
}

}  // namespace game
