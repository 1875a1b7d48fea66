#pragma once

#include <string>

#include "engine/image/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "engine/scene/GameObject.h"
#include "engine/math/Math.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

/// Building blocks shared by the enemy templates: the looks are put together from primitive
/// pieces, the main ones outlined, every enemy carries the same hit marker, and most stand on
/// a flat shadow disc. Internal to src/game/enemies. Main thread only; every call builds at
/// most one object.
namespace game::enemy_parts {

/// How much larger than its collider an enemy's look is drawn, before its outline: on a
/// phone-sized view of a 32-cell field a look of the collider's own size reads as a speck,
/// and with the outline every enemy spans over 4% of the field's width on screen.
inline constexpr float kLookScale = 1.65f;
/// Diameter of the dark disc under an enemy, units.
inline constexpr float kOutlineDiameter = 1.3f;

/// Colour of the hit marker, the red cone shown above the enemy that ended a level.
inline constexpr engine::Color kHitMarkerColor{1, 0.1f, 0.08f};
/// Y scale of a shadow disc. The cylinder primitive is 2 units tall, so a disc is 0.01 units
/// thick: flat enough to read as painted on the field.
inline constexpr float kShadowThickness = 0.005f;

/// The two rings round an outlined piece: a light one next to it and a dark one outside it,
/// so that one of the two stands out on every picture colour (the dark rim on light colours,
/// the light ring on dark ones). Their sizes are multiples of the piece's.
inline constexpr engine::Color kOutlineLight{0.98f, 0.97f, 0.92f};
inline constexpr engine::Color kOutlineDark{0.06f, 0.05f, 0.08f};
inline constexpr float kLightShell = 1.16f;
inline constexpr float kDarkShell = 1.4f;

/// A new material of main colour `color` named `name` (one allocation). Pieces that share a
/// material batch into one draw call.
engine::MaterialPtr MakeMaterial(const engine::Color& color, std::string name);

/// A new material for hit markers ("enemyHitMarker", kHitMarkerColor, outlined).
engine::MaterialPtr HitMarkerMaterial();

/// The mesh of an outlined piece: the primitive, then two inside-out copies of it, one
/// kLightShell and one kDarkShell times its size, of which only the far side is drawn, so they
/// show as two rings round the piece's silhouette from any view. The parts take their colours
/// from the three pixels of an OutlinedMaterial's texture; the rings are lit as a face turned
/// to `up` (in the mesh's own space), as the tops of the cubes are. Shared: one mesh per
/// primitive and `up`, made on first use.
engine::MeshPtr OutlinedMesh(engine::PrimitiveType type,
                             const engine::Vec3& up = engine::Vec3::Up());
/// A material for OutlinedMesh: the piece in `color`, the rings in the outline colours.
engine::MaterialPtr OutlinedMaterial(const engine::Color& color, std::string name);

/// Adds a child `name` under `parent` with a MeshRenderer drawing the shared mesh of `mesh`
/// with `material`. Pose is local to `parent`: `position` in units, `scale` per axis,
/// `euler` in degrees. Returns the new object (active).
engine::GameObject& Piece(engine::Scene& scene, const char* name, engine::Transform& parent,
                          engine::PrimitiveType mesh, const engine::MaterialPtr& material,
                          const engine::Vec3& position, const engine::Vec3& scale,
                          const engine::Vec3& euler = engine::Vec3{});
/// As Piece, drawing OutlinedMesh(mesh) with `material` (an OutlinedMaterial). `scale` is the
/// piece's own; the outline reaches kDarkShell times further.
engine::GameObject& OutlinedPiece(engine::Scene& scene, const char* name, engine::Transform& parent,
                                  engine::PrimitiveType mesh, const engine::MaterialPtr& material,
                                  const engine::Vec3& position, const engine::Vec3& scale,
                                  const engine::Vec3& euler = engine::Vec3{});

/// Adds the hit marker under `parent`: a child "HitMarker", an outlined cone pointing down
/// (0.5 wide, 0.6 tall) whose centre stands `height` units above the parent, drawn with
/// `material` (an OutlinedMaterial), and inactive until the enemy ends a level.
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
