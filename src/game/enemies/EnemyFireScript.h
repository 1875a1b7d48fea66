#pragma once

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/math/Math.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "engine/time/Routine.h"

namespace game {

/// The firing enemy: from its first frame on it fires a salvo of four projectiles (forward,
/// back, right, left of its own axes), waits 0.5 s, turns 30 degrees about its own up axis,
/// waits `fireTime` and starts over. Deactivating the object stops the firing for good.
/// Main thread.
class EnemyFireScript : public engine::Component {
public:
    /// Rigid body of the projectile template (its object carries EnemyAmmoScript).
    engine::Ref<engine::Rigidbody> projectile;
    /// Seconds between the turn and the next salvo; set by the level table.
    float fireTime = 0.0f;
    /// Where the four projectiles of a salvo start (children of the template).
    engine::Ref<engine::Transform> spawnPoint1;
    engine::Ref<engine::Transform> spawnPoint2;
    engine::Ref<engine::Transform> spawnPoint3;
    engine::Ref<engine::Transform> spawnPoint4;
    /// Launch speed factor: a projectile's speed is ammoSpeed × the frame time (seconds) of
    /// the frame it is fired in, in units per second.
    float ammoSpeed = 0.0f;

    /// Sets fireTime = time; `pos` is not used.
    void Init(const engine::Vec3& pos, float time);
    /// One run of the firing routine; start it on this component. Each run starts the next.
    engine::Routine waitAndShoot();

    void Start() override;

private:
    void FireSalvo();
};

}  // namespace game
