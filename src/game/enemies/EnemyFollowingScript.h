#pragma once

#include "engine/scene/Component.h"

namespace game {

/// The following enemy: stands still while nobody touches the field and, during a hold,
/// turns towards the touched point (InputController::ins->userClickedPositionVector) and
/// walks straight at it along its own forward axis. Moves its transform only; the rigid
/// body on its object exists so that it meets the cubes. Main thread; O(1) per frame.
class EnemyFollowingScript : public engine::Component {
public:
    /// Walking speed in units per second; set by the template (zero otherwise).
    float enemySpeed = 0.0f;

    void Start() override;
    /// During a hold: LookAt the touched point (world up as hint), then step
    /// enemySpeed × frame time along the own forward axis. Nothing without a hold or
    /// without an input controller.
    void Update() override;
};

}  // namespace game
