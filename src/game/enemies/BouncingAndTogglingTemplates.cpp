#include "game/enemies/BouncingAndTogglingTemplates.h"

#include <memory>

#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/image/Color.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game/enemies/EnemyMovement.h"
#include "game/enemies/EnemyParts.h"
#include "game/enemies/EnemyToggleScript.h"

namespace game {

namespace {

using enemy_parts::HitMarker;
using enemy_parts::MakeMaterial;
using enemy_parts::OutlinedMaterial;
using enemy_parts::OutlinedPiece;
using enemy_parts::Piece;
using engine::Color;
using engine::GameObject;
using engine::PrimitiveType;
using engine::Vec3;

constexpr float kColliderRadius = 0.3f;

std::shared_ptr<engine::PhysicMaterial> Slippery() {
    auto m = std::make_shared<engine::PhysicMaterial>();
    m->name = "enemySlippery";
    m->bounciness = 1;
    m->friction = 0;
    return m;
}

}  // namespace

GameObject& BuildBouncingEnemyTemplate(engine::Scene& scene) {
    GameObject& root = scene.CreateTemplate(kBouncingEnemyTemplateName);
    root.tag = "enemy";
    auto& collider = root.AddComponent<engine::SphereCollider>(kColliderRadius);
    collider.SetSharedMaterial(Slippery());
    auto& rb = root.AddComponent<engine::Rigidbody>();
    rb.SetMass(engine::Time::fixedDeltaTime);
    rb.SetUseGravity(false);
    rb.SetDrag(0);
    rb.SetAngularDrag(0);
    rb.SetConstraints(engine::RigidbodyConstraints::freezePositionY |
                      engine::RigidbodyConstraints::freezeRotationX |
                      engine::RigidbodyConstraints::freezeRotationZ);
    engine::Transform& t = root.transform();

    const float d = kColliderRadius * 2 * enemy_parts::kLookScale;
    const auto body = OutlinedMaterial(Color(0.93f, 0.18f, 0.72f), "enemyBounceBody");
    OutlinedPiece(scene, "Body", t, PrimitiveType::sphere, body, {}, {d, d, d});
    HitMarker(scene, t, 1.1f);
    // The star belt makes the spin readable from above.
    Piece(scene, "Belt", t, PrimitiveType::star, MakeMaterial(Color(1, 1, 1), "enemyBounceBelt"),
          {0, 0.05f, 0}, Vec3{0.8f, 0.12f, 0.8f} * enemy_parts::kLookScale);
    enemy_parts::Shadow(scene, t, MakeMaterial(Color(0.12f, 0.1f, 0.14f), "enemyShadow"), -0.29f,
                        enemy_parts::kOutlineDiameter);

    root.AddComponent<EnemyMovement>();
    return root;
}

GameObject& BuildTogglingEnemyTemplate(engine::Scene& scene) {
    GameObject& root = scene.CreateTemplate(kTogglingEnemyTemplateName);
    root.tag = "enemy";
    // A jump lands 0.1 above the field centre; the collider and the look stand where the
    // other enemies move (0.8 above the field).
    constexpr float lift = 0.7f;
    auto& collider = root.AddComponent<engine::SphereCollider>(kColliderRadius, Vec3{0, lift, 0});
    collider.SetEnabled(false);
    auto& rb = root.AddComponent<engine::Rigidbody>();
    rb.SetUseGravity(false);
    rb.SetConstraints(engine::RigidbodyConstraints::freezeAll);
    engine::Transform& t = root.transform();

    auto cyan = OutlinedMaterial(Color(0.1f, 0.85f, 0.95f), "enemyToggleBody");
    scene.CreateObject("Anchor0", &t);
    HitMarker(scene, t, lift + 1.05f);
    scene.CreateObject("Anchor2", &t);
    scene.CreateObject("Anchor3", &t);

    // Child 4: a cube turned about the vertical, a diamond seen from above. Its outline is part
    // of its mesh, so it shows and hides with the body's own renderer.
    constexpr float side = 0.45f * enemy_parts::kLookScale;
    GameObject& body = OutlinedPiece(scene, "Body", t, PrimitiveType::cube, cyan, {0, lift, 0},
                                     {side, side, side}, {0, 45, 0});
    body.GetComponent<engine::MeshRenderer>()->SetEnabled(false);
    // The warning on the field, just above the resting cubes: the only thing drawn while the
    // enemy is pending. A dark pad with a bright ring on it reads on light and dark pictures
    // alike. Poses are given in field units (0.28 below the body) and divided by the body's
    // scale; the pad is the ring's child, turned with it.
    GameObject& ring = Piece(scene, "Warning", body.transform(), PrimitiveType::torus,
                             MakeMaterial(Color(0.35f, 0.95f, 1.0f), "enemyToggleWarning"),
                             Vec3{0, -0.28f, 0} / side, Vec3{1.3f, 0.06f, 1.3f} / side);
    Piece(scene, "Pad", ring.transform(), PrimitiveType::cylinder,
          MakeMaterial(enemy_parts::kOutlineDark, "enemyTogglePad"), Vec3{0, -0.5f, 0},
          Vec3{1.12f, 0.01f, 1.12f});
    body.SetActive(false);

    auto& script = root.AddComponent<EnemyToggleScript>();
    script.toggleTime = kTemplateToggleTime;
    script.range = EnemyToggleScript::kJumpRadius;
    return root;
}

}  // namespace game
