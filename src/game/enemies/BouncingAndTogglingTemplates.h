#pragma once

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace game {

/// Template name of the bouncing enemy; its clones are "EnemyBounce(Clone)".
inline constexpr const char* kBouncingEnemyTemplateName = "EnemyBounce";
/// Template name of the toggling enemy; its clones are "EnemyToggle(Clone)".
inline constexpr const char* kTogglingEnemyTemplateName = "EnemyToggle";
/// toggleTime of the toggling template, seconds: what a level that does not call Init plays
/// (hidden 1.5 s, pending 1.5 s, shown 1.5 s).
inline constexpr float kTemplateToggleTime = 3.0f;

/// Builds the bouncing enemy's template (for GameManager::enemy_normal): a magenta ball (about
/// a cell across, outlined: see enemy_parts) with a white star belt, tag "enemy", on a sphere
/// collider of radius 0.3 (frictionless, full bounce) and a dynamic rigid body without gravity,
/// position Y and rotation X/Z frozen, so it slides in the plane of the field at the height it is
/// placed (markers stand at y 0.8: above the resting cubes, level with popped cubes and outline
/// walls). Its mass equals one fixed step (0.02 kg), so the continuous force of EnemyMovement::Init
/// starts it at exactly its launch velocity. Children: 0 body, 1 hit marker (red cone above,
/// inactive), 2 star belt, 3 shadow. Carries EnemyMovement. Main thread; builds five objects.
engine::GameObject& BuildBouncingEnemyTemplate(engine::Scene& scene);

/// Builds the toggling enemy's template (for GameManager::enemy_toggle), tag "enemy", with
/// EnemyToggleScript (toggleTime kTemplateToggleTime, range 4). The root carries the collider
/// (a sphere of radius 0.3 lifted 0.7 above the root, since a jump lands 0.1 above the field
/// centre) and a dynamic rigid body without gravity, fully frozen, so that it meets the cubes'
/// kinematic bodies. Children: 0, 2, 3 empty anchors (nothing shows while hidden), 1 hit marker
/// (red cone, inactive), 4 the visible body: an outlined cyan diamond with a MeshRenderer, whose
/// own child is a bright cyan ring on a dark pad on the field that alone shows during the
/// pending phase. The template starts hidden (child 4 inactive, its renderer and the collider
/// off), so a new enemy opens with the pending phase at its first spot. Main thread; builds
/// eight objects.
engine::GameObject& BuildTogglingEnemyTemplate(engine::Scene& scene);

}  // namespace game
