#pragma once

#include "engine/scene/Component.h"

namespace game {

/// A projectile of the firing enemy: named "Ammo" from its first frame on, removes itself
/// in the first frame in which its age reaches `lifeSpan`, and on its first contact with any
/// other body. Its flight is the velocity its rigid body was given at launch. Main thread.
class EnemyAmmoScript : public engine::Component {
public:
    /// Age in seconds at which the projectile removes itself; set by the template.
    float lifeSpan = 0.0f;
    /// Age in seconds of game time; starts at 0.
    float currentTime = 0.0f;

    void Start() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
};

}  // namespace game
