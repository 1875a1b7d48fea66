#pragma once

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace game {

/// Builds the template of the burst shown where an enemy is removed: a golden sphere that
/// swells for 0.35 s and then switches itself off (an AnimationEvent).
engine::GameObject& BuildEnemyDeathEffect(engine::Scene& scene);

}  // namespace game
