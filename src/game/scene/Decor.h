#pragma once

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace game {

// Every motion added here stands still while the player's reduced-motion setting is on
// (a ReducedMotionGate next to it).

/// Gives `target` a steady pulse of its scale: `amplitude` around its own scale, one cycle
/// every `period` seconds (an Oscillator). For hint texts that ask to be read.
void AddPulse(engine::GameObject& target, float amplitude, float period);

/// Gives `target` a gentle up-and-down bob of `amplitude` (canvas reference units on a UI
/// object), one cycle every `period` seconds (an Oscillator).
void AddBob(engine::GameObject& target, float amplitude, float period);

/// Light rays lying flat under the field and spinning about the vertical (a Rotate), `size`
/// across, at `height`; a child of `parent`, so they show while `parent` does (the finished
/// level). Builds one object.
engine::GameObject& AddSunburst(engine::Scene& scene, engine::Transform& parent, float size,
                                float height);

}  // namespace game
