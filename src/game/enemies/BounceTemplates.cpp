/*
 * Builds two enemy templates from primitive meshes: one that moves as a free rigid body, and one
 * that is frozen against physics and carries EnemyToggleScript. Both take the same path: a tagged
 * root with collider and rigid body, then the visible children through Piece and HitMarker, then
 * the behaviour script. The order in which children are created matters, because LossMoment looks
 * for the hit marker at child index 1. The toggling template starts with its collider, body and
 * marker all switched off.
 */
#include "game/enemies/BounceTemplates.h"

#include <memory>
#include <string>

#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game/enemies/EnemyMovement.h"
#include "game/enemies/EnemyToggleScript.h"

namespace game {

namespace {

using engine::Color;
using engine::GameObject;
using engine::MaterialPtr;
using engine::PrimitiveType;
using engine::Vec3;

constexpr float kColliderRadius = 0.3f;

MaterialPtr Mat(const char* name, const Color& c) { return std::make_shared<engine::Material>(c, name); }

GameObject& Piece(engine::Scene& scene, const char* name, engine::Transform& parent, PrimitiveType mesh,
                  const MaterialPtr& material, const Vec3& position, const Vec3& scale,
                  const Vec3& euler = Vec3{}) {
    GameObject& go = scene.CreateObject(name, &parent);
    go.transform().SetLocalPosition(position);
    go.transform().SetLocalScale(scale);
    go.transform().SetLocalEulerAngles(euler);
    go.AddComponent<engine::MeshRenderer>(engine::GetPrimitiveMesh(mesh), material);
    return go;
}

// Call this second among the root's children, so the marker becomes child 1. It starts inactive
// because LossMoment takes an enemy whose child 1 is active for the one that caused the loss.
GameObject& HitMarker(engine::Scene& scene, engine::Transform& parent, float height) {
    GameObject& marker = Piece(scene, "HitMarker", parent, PrimitiveType::cone,
                               Mat("enemyHitMarker", Color(1, 0.1f, 0.08f)), {0, height, 0},
                               {0.35f, 0.45f, 0.35f}, {180, 0, 0});
    marker.SetActive(false);
    return marker;
}

std::shared_ptr<engine::PhysicMaterial> Slippery() {
    auto m = std::make_shared<engine::PhysicMaterial>();
    m->name = "enemySlippery";
    // Full bounce and no friction: this side of a contact asks for no loss of speed and no
    // sideways braking.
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
    // A force held for one fixed step changes the velocity by force * step / mass. With the mass
    // equal to the step the two cancel, so a force of 5 adds 5 units/s.
    rb.SetMass(engine::Time::fixedDeltaTime);
    rb.SetUseGravity(false);
    rb.SetDrag(0);
    rb.SetAngularDrag(0);
    // The body keeps its height and can turn only about the vertical, so hits spin it but never
    // tip it over.
    rb.SetConstraints(engine::RigidbodyConstraints::freezePositionY |
                      engine::RigidbodyConstraints::freezeRotationX |
                      engine::RigidbodyConstraints::freezeRotationZ);
    engine::Transform& t = root.transform();

    const float d = kColliderRadius * 2;
    Piece(scene, "Body", t, PrimitiveType::sphere, Mat("enemyBounceBody", Color(0.93f, 0.18f, 0.72f)), {},
          {d, d, d});
    HitMarker(scene, t, 0.75f);
    // The star belt makes the spin readable from above.
    Piece(scene, "Belt", t, PrimitiveType::star, Mat("enemyBounceBelt", Color(1, 1, 1)), {0, 0.05f, 0},
          {0.8f, 0.12f, 0.8f});
    Piece(scene, "Shadow", t, PrimitiveType::cylinder, Mat("enemyShadow", Color(0.12f, 0.1f, 0.14f)),
          {0, -0.29f, 0}, {0.5f, 0.005f, 0.5f});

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

    auto cyan = Mat("enemyToggleBody", Color(0.1f, 0.85f, 0.95f));
    // The empty anchors fill indices 0, 2 and 3, which keeps the marker at child 1 and the body at
    // child 4.
    scene.CreateObject("Anchor0", &t);
    HitMarker(scene, t, lift + 0.75f);
    scene.CreateObject("Anchor2", &t);
    scene.CreateObject("Anchor3", &t);

    // Child 4: a cube turned about the vertical, a diamond seen from above.
    GameObject& body = Piece(scene, "Body", t, PrimitiveType::cube, cyan, {0, lift, 0}, {0.5f, 0.5f, 0.5f},
                             {0, 45, 0});
    // Only the renderer is off, not the object: the ring below has a renderer of its own, so
    // activating the body shows the ring alone until this one is enabled too. The ring's offset of
    // -0.56 is scaled by the body's 0.5, which puts it 0.28 below the body's centre.
    body.GetComponent<engine::MeshRenderer>()->SetEnabled(false);
    // The warning ring on the field, just above the resting cubes: the only thing drawn while
    // the enemy is pending.
    Piece(scene, "Warning", body.transform(), PrimitiveType::torus,
          Mat("enemyToggleWarning", Color(0.55f, 0.95f, 1.0f)), {0, -0.56f, 0}, {1.8f, 0.1f, 1.8f});
    body.SetActive(false);

    auto& script = root.AddComponent<EnemyToggleScript>();
    script.toggleTime = kTemplateToggleTime;
    script.range = EnemyToggleScript::kJumpRadius;
    return root;
}

}  // namespace game
