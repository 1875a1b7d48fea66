#include "game/enemies/FollowingAndFiringTemplates.h"

#include <string>

#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/image/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/scene/Transform.h"
#include "game/enemies/EnemyAmmoScript.h"
#include "game/enemies/EnemyFireScript.h"
#include "game/enemies/EnemyFollowingScript.h"
#include "game/enemies/EnemyParts.h"

namespace game {

namespace {

using enemy_parts::AddScriptedBody;
using enemy_parts::MakeMaterial;
using enemy_parts::Piece;
using engine::Color;
using engine::GameObject;
using engine::MaterialPtr;
using engine::PrimitiveType;
using engine::Vec3;

constexpr float kFollowerRadius = 0.3f;
constexpr float kFireRadius = 0.35f;
constexpr float kAmmoRadius = 0.2f;
// The shell is drawn larger than the collider, so a shot reads on a phone-sized field.
constexpr float kAmmoLook = 0.5f;
constexpr float kSpawnDistance = 0.75f;
// Barrels: from inside the hull out to just past the spawn point, units, so that they stick
// out of the hull's outline.
constexpr float kBarrelLength = 0.55f;
constexpr float kBarrelCentre = kSpawnDistance + 0.04f - kBarrelLength / 2;
constexpr float kBarrelWidth = 0.12f * enemy_parts::kLookScale;
// How far the dark disc under the turret reaches past its hull, units.
constexpr float kOutlineRim = 0.2f;

/// The hit marker, then a dark disc `diameter` across just above the resting cubes.
void AddHitMarkerAndShadow(engine::Scene& scene, engine::Transform& root, float diameter) {
    enemy_parts::HitMarker(scene, root, 1.1f);
    const MaterialPtr shadow = MakeMaterial(Color(0.12f, 0.12f, 0.16f), "enemyShadow");
    enemy_parts::Shadow(scene, root, shadow, -0.3f, diameter);
}

}  // namespace

engine::GameObject& BuildFollowingEnemyTemplate(engine::Scene& scene) {
    const MaterialPtr skin =
        enemy_parts::OutlinedMaterial(Color(0.6f, 0.25f, 0.92f), "followerSkin");
    const MaterialPtr eye = MakeMaterial(Color(1, 1, 1), "followerEye");
    const MaterialPtr pupil = MakeMaterial(Color(0.08f, 0.06f, 0.12f), "followerPupil");

    GameObject& root = scene.CreateTemplate("EnemyFollowing");
    root.tag = "enemy";
    AddScriptedBody(root, kFollowerRadius);
    engine::Transform& t = root.transform();

    GameObject& body =
        enemy_parts::OutlinedPiece(scene, "Body", t, PrimitiveType::capsule, skin, {0, 0, 0},
                                   Vec3{0.6f, 0.3f, 0.6f} * enemy_parts::kLookScale);
    AddHitMarkerAndShadow(scene, t, enemy_parts::kOutlineDiameter);
    // Eyes on the forward side, so the way it walks shows at a glance.
    engine::Transform& b = body.transform();
    for (float side : {-1.0f, 1.0f}) {
        Piece(scene, "Eye", b, PrimitiveType::sphere, eye, {0.22f * side, 0.35f, 0.4f},
              {0.3f, 0.6f, 0.3f});
        Piece(scene, "Pupil", b, PrimitiveType::sphere, pupil, {0.22f * side, 0.38f, 0.52f},
              {0.14f, 0.28f, 0.14f});
    }

    root.AddComponent<EnemyFollowingScript>().enemySpeed = kFollowingEnemySpeed;
    return root;
}

engine::GameObject& BuildAmmoTemplate(engine::Scene& scene) {
    const MaterialPtr glow = enemy_parts::OutlinedMaterial(Color(1, 0.52f, 0.05f), "ammo");

    GameObject& root = scene.CreateTemplate("EnemyAmmo");
    root.tag = "enemy";
    root.AddComponent<engine::SphereCollider>(kAmmoRadius);
    auto& rb = root.AddComponent<engine::Rigidbody>();
    rb.SetUseGravity(false);
    rb.SetConstraints(engine::RigidbodyConstraints::freezePositionY |
                      engine::RigidbodyConstraints::freezeRotation);
    enemy_parts::OutlinedPiece(scene, "Shell", root.transform(), PrimitiveType::sphere, glow,
                               {0, 0, 0}, Vec3::One() * kAmmoLook);
    // Child 1, as on every enemy: a shot that ends a level shows which one it was.
    enemy_parts::HitMarker(scene, root.transform(), 0.75f);
    root.AddComponent<EnemyAmmoScript>().lifeSpan = kAmmoLifeSpan;
    return root;
}

engine::GameObject& BuildFiringEnemyTemplate(engine::Scene& scene,
                                             engine::GameObject& ammoTemplate) {
    const MaterialPtr hull = enemy_parts::OutlinedMaterial(Color(0.12f, 0.2f, 0.5f), "turretHull");
    const MaterialPtr barrel = MakeMaterial(Color(1, 0.52f, 0.05f), "turretBarrel");
    const MaterialPtr barrelOutlined =
        enemy_parts::OutlinedMaterial(Color(1, 0.52f, 0.05f), "turretBarrelOutlined");

    GameObject& root = scene.CreateTemplate("EnemyFire");
    root.tag = "enemy";
    AddScriptedBody(root, kFireRadius);
    engine::Transform& t = root.transform();

    enemy_parts::OutlinedPiece(scene, "Body", t, PrimitiveType::cylinder, hull, {0, 0, 0},
                               Vec3{0.6f, 0.25f, 0.6f} * enemy_parts::kLookScale);
    AddHitMarkerAndShadow(scene, t, 0.7f * enemy_parts::kLookScale + kOutlineRim);

    auto& script = root.AddComponent<EnemyFireScript>();
    engine::Ref<engine::Transform>* points[4] = {&script.spawnPoint1, &script.spawnPoint2,
                                                 &script.spawnPoint3, &script.spawnPoint4};
    const Vec3 out[4] = {Vec3::Forward(), -Vec3::Forward(), Vec3::Right(), -Vec3::Right()};
    for (int k = 0; k < 4; ++k) {
        GameObject& point = scene.CreateObject("SpawnPoint" + std::to_string(k + 1), &t);
        point.transform().SetLocalPosition(out[k] * kSpawnDistance);
        *points[k] = point.transform();
    }
    // A barrel along each line of fire, ending just short of its spawn point.
    GameObject& barrels = scene.CreateObject("Barrels", &t);
    for (int k = 0; k < 4; ++k) {
        const Vec3 euler = k < 2 ? Vec3{90, 0, 0} : Vec3{0, 0, 90};
        enemy_parts::OutlinedPiece(scene, "Barrel", barrels.transform(), PrimitiveType::cylinder,
                                   barrelOutlined, out[k] * kBarrelCentre,
                                   {kBarrelWidth, kBarrelLength / 2, kBarrelWidth}, euler);
    }
    // An orange ring round the top of the hull keeps the navy turret readable on dark pictures.
    const float hullTop = 0.25f * enemy_parts::kLookScale;
    Piece(scene, "Ring", barrels.transform(), PrimitiveType::torus, barrel, {0, hullTop, 0},
          {0.6f * enemy_parts::kLookScale + 0.04f, 0.3f, 0.6f * enemy_parts::kLookScale + 0.04f});

    if (auto* rb = ammoTemplate.GetComponent<engine::Rigidbody>()) script.projectile = *rb;
    script.ammoSpeed = kFiringEnemyAmmoSpeed;
    return root;
}

FiringEnemyTemplates BuildFiringEnemyTemplates(engine::Scene& scene) {
    FiringEnemyTemplates out;
    out.ammo = &BuildAmmoTemplate(scene);
    out.enemy = &BuildFiringEnemyTemplate(scene, *out.ammo);
    return out;
}

}  // namespace game
