#pragma once

#include <string>

#include "engine/image/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/scene/GameObject.h"
#include "engine/math/Math.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

/// Building blocks shared by the enemy templates: the looks are put together from primitive
/// pieces, every enemy carries the same hit marker, and most stand on a flat shadow disc.
/// Internal to src/game/enemies. Main thread only; every call builds at most one object.
namespace game::enemy_parts {

/// How much larger than its collider an enemy's look is drawn: on a phone-sized view of a
/// 32-cell field a look of the collider's own size reads as a speck.
inline constexpr float kLookScale = 1.3f;
/// Diameter of the dark disc under an enemy, units: wider than the look, so a dark rim
/// outlines it against light and dark pictures alike.
inline constexpr float kOutlineDiameter = 0.95f;

/// Colour of the hit marker, the red cone shown above the enemy that ended a level.
inline constexpr engine::Color kHitMarkerColor{1, 0.1f, 0.08f};
/// Y scale of a shadow disc. The cylinder primitive is 2 units tall, so a disc is 0.01 units
/// thick: flat enough to read as painted on the field.
inline constexpr float kShadowThickness = 0.005f;

/// A new material of main colour `color` named `name` (one allocation). Pieces that share a
/// material batch into one draw call.
engine::MaterialPtr MakeMaterial(const engine::Color& color, std::string name);

/// A new material for hit markers ("enemyHitMarker", kHitMarkerColor).
engine::MaterialPtr HitMarkerMaterial();

/// Adds a child `name` under `parent` with a MeshRenderer drawing the shared mesh of `mesh`
/// with `material`. Pose is local to `parent`: `position` in units, `scale` per axis,
/// `euler` in degrees. Returns the new object (active).
engine::GameObject& Piece(engine::Scene& scene, const char* name, engine::Transform& parent,
                          engine::PrimitiveType mesh, const engine::MaterialPtr& material,
                          const engine::Vec3& position, const engine::Vec3& scale,
                          const engine::Vec3& euler = engine::Vec3{});

/// Adds the hit marker under `parent`: a child "HitMarker", a cone pointing down (0.35 wide,
/// 0.45 tall) whose centre stands `height` units above the parent, drawn with `material`,
/// and inactive until the enemy ends a level.
engine::GameObject& HitMarker(engine::Scene& scene, engine::Transform& parent, float height,
                              const engine::MaterialPtr& material);
/// As above, with a material of its own (HitMarkerMaterial()).
engine::GameObject& HitMarker(engine::Scene& scene, engine::Transform& parent, float height);

/// Adds a child "Shadow" under `parent`: a flat disc (a cylinder scaled kShadowThickness on Y) of
/// `diameter` units whose centre stands `y` units from the parent, drawn with `material`.
engine::GameObject& Shadow(engine::Scene& scene, engine::Transform& parent,
                           const engine::MaterialPtr& material, float y, float diameter);

/// Adds a sphere collider of `radius` units (centred on the object) and a rigid body without
/// gravity, frozen on every axis, to `root`: code moves or turns it, while it still is a
/// simulated body that meets the cubes' kinematic bodies.
void AddScriptedBody(engine::GameObject& root, float radius);

}  // namespace game::enemy_parts
