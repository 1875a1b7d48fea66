#pragma once

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace game {

/// Walking speed of the following enemy, units per second.
inline constexpr float kFollowingEnemySpeed = 1.6f;
/// Launch factor of the firing enemy: at 60 frames per second a projectile flies at
/// 210 / 60 = 3.5 units per second (4.2 at 50), slow enough to see a salvo coming and let go.
inline constexpr float kFiringEnemyAmmoSpeed = 210.0f;
/// Seconds a projectile flies when it meets nothing (about 14 cells at 60 fps).
inline constexpr float kAmmoLifeSpan = 4.0f;

/// Template of the following enemy, named "EnemyFollowing": an outlined violet capsule with eyes on
/// its forward (+Z) side, tag "enemy", a sphere collider (radius 0.3) and a rigid body without
/// gravity and with every axis frozen (its script moves the transform; the body only lets it
/// meet the cubes' kinematic bodies). Children: 0 body, 1 hit marker (red cone above,
/// inactive), 2 shadow. Carries EnemyFollowingScript with enemySpeed = kFollowingEnemySpeed.
/// Main thread; a handful of objects.
engine::GameObject& BuildFollowingEnemyTemplate(engine::Scene& scene);

/// Template of a projectile, named "EnemyAmmo" (its clones rename themselves "Ammo"): an
/// outlined orange sphere (0.5 across, drawn larger than its collider of radius 0.2), a rigid
/// body without gravity, its height and turning frozen, tag "enemy" (a projectile knocks popped
/// cubes down and kills the growing shape like any enemy), and EnemyAmmoScript with lifeSpan =
/// kAmmoLifeSpan. Children: 0 shell, 1 hit marker (inactive; shown by the cube it kills on).
engine::GameObject& BuildAmmoTemplate(engine::Scene& scene);

/// Template of the firing enemy, named "EnemyFire": an outlined navy turret with four outlined
/// orange barrels,
/// tag "enemy", a sphere collider (radius 0.35) and a rigid body without gravity, all axes
/// frozen. Children: 0 body, 1 hit marker (red cone, inactive), 2 shadow, 3–6 the spawn
/// points 0.75 units out along +Z, −Z, +X, −X (clear of its own collider), 7 the barrels and the
/// orange hull ring. Carries
/// EnemyFireScript with `projectile` = the rigid body of `ammoTemplate` and ammoSpeed =
/// kFiringEnemyAmmoSpeed; fireTime is left to the level table.
engine::GameObject& BuildFiringEnemyTemplate(engine::Scene& scene,
                                             engine::GameObject& ammoTemplate);

struct FiringEnemyTemplates {
    engine::GameObject* enemy = nullptr;
    engine::GameObject* ammo = nullptr;
};

/// Builds the projectile template and the firing enemy that shoots it.
FiringEnemyTemplates BuildFiringEnemyTemplates(engine::Scene& scene);

}  // namespace game
